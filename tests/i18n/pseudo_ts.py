#!/usr/bin/env python3
"""Writes a pseudo-translation of a .ts file: every text becomes itself in brackets, so a test
can tell the texts that went through translation from those that did not.

usage: pseudo_ts.py IN.ts OUT.ts
"""
import sys
import xml.etree.ElementTree as ElementTree

tree = ElementTree.parse(sys.argv[1])
for message in tree.getroot().iter("message"):
    translation = message.find("translation")
    translation.text = "[" + message.findtext("source") + "]"
    translation.attrib.pop("type", None)
tree.write(sys.argv[2], encoding="utf-8", xml_declaration=True)
