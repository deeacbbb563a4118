#pragma once
// The texts that client_core hands to the windows in English (the command-line client prints
// them as they are). CoreText() shows one in the user's language when it is one of the core's
// own texts; anything else, such as a message the service sent, is shown as it came.

#include <QString>
#include <string>

namespace quorvex::ui {

QString CoreText(const std::string& text);

}  // namespace quorvex::ui
