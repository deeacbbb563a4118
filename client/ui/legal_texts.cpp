/*
 * Returns the bodies of two legal pages as plain text, compiled in and the same on every call.
 * Headings end in one line break and sections in two, so the layout depends on the line breaks
 * being kept. Neither text goes through a translation lookup here, so both come back in English
 * whatever language is set.
 */
#include "legal_texts.h"

namespace quorvex::ui {

// Section 6 speaks of "the date above", which the returned text does not carry itself; it opens
// with section 1.
QString TermsOfServiceText() {
  return QStringLiteral(
      "1. The service\n"
      "Quorvex gives the holder of an account access to the proxy servers of the subscription the account "
      "holds. Free accounts may use the servers marked as free; premium accounts may use every server.\n\n"
      "2. Your account\n"
      "You keep your password to yourself and tell us at once when you believe that someone else uses your "
      "account. One account may be used on all of your own devices.\n\n"
      "3. Fair use\n"
      "You do not use the service to break the law, to attack other networks or to send unsolicited mail. "
      "We may suspend an account that does.\n\n"
      "4. Availability\n"
      "We run the servers with care but cannot promise that every server is reachable at every moment. The "
      "client tells you when a server cannot be used and lets you choose another one.\n\n"
      "5. Payment and renewal\n"
      "A premium subscription runs until the date shown on the account page. Renewing it extends that date.\n\n"
      "6. Changes\n"
      "We may change these terms; the date above shows the version that applies.");
}

// Sections 3 and 4 describe behaviour of the client: where account and password are kept, what
// signing out deletes and when proxy settings are put back. A change to any of these has to be
// matched here.
QString PrivacyPolicyText() {
  return QStringLiteral(
      "1. What we keep\n"
      "The e-mail address of your account, the end of your subscription and a device identifier that keeps "
      "one account from being shared by strangers.\n\n"
      "2. What we do not keep\n"
      "We do not log the sites you visit or the content of your traffic through our servers.\n\n"
      "3. On your computer\n"
      "The client keeps the signed-in account in a file beside the program, readable only by you, and the "
      "password in your desktop keyring when one is available. Signing out deletes both.\n\n"
      "4. Your proxy settings\n"
      "While the VPN is on, the client points your desktop proxy settings at the tunnel and puts your own "
      "settings back when it is switched off, also after a crash at the next start.\n\n"
      "5. Contact\n"
      "Write to us through the Contact Us entry of the client.");
}

}  // namespace quorvex::ui
