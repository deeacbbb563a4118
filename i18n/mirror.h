#pragma once
// Right-to-left windows: layouts mirror their controls by themselves, controls placed by
// coordinates (the skins' layout files place many) do not.

class QWidget;

namespace quorvex::i18n {

// Mirrors every control of `window` that is placed by coordinates inside its parent
// (x -> parent width - x - width). Calling it twice restores the placement.
void MirrorPlacedChildren(QWidget* window);

}  // namespace quorvex::i18n
