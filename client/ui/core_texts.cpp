#include "core_texts.h"

#include <QCoreApplication>
#include <string_view>

#include "control/connection_control.h"
#include "service/remote_config.h"
#include "service/service_api.h"

namespace quorvex::ui {
namespace {

constexpr char kContext[] = "CoreTexts";

// The core's texts for lupdate; the checks keep the copies here equal to the core's constants.
constexpr const char* kUnusableServer = QT_TRANSLATE_NOOP("CoreTexts", "The selected node is not available,please re-select");
constexpr const char* kVpnOff = QT_TRANSLATE_NOOP("CoreTexts", "VPN is Off");
constexpr const char* kRefreshFailure = QT_TRANSLATE_NOOP("CoreTexts", "Check the network, please open it again!");
static_assert(std::string_view(kUnusableServer) == kUnusableServerText);
static_assert(std::string_view(kVpnOff) == kVpnOffText);
static_assert(std::string_view(kRefreshFailure) == kRefreshFailureText);
// The account requests' network failures (NetworkFailureText) and the proxy start failure of
// the connection worker; the window tests show each of them translated.
[[maybe_unused]] constexpr const char* kOtherTexts[] = {
    QT_TRANSLATE_NOOP("CoreTexts", "Check the network and re-login!"),
    QT_TRANSLATE_NOOP("CoreTexts", "Check the network and re-register!"),
    QT_TRANSLATE_NOOP("CoreTexts", "Check the network and resend!"),
    QT_TRANSLATE_NOOP("CoreTexts", "The local HTTP proxy could not be started."),
};

}  // namespace

QString CoreText(const std::string& text) {
  if (text.empty()) return {};
  // A text without a translation comes back unchanged.
  return QCoreApplication::translate(kContext, text.c_str());
}

}  // namespace quorvex::ui
