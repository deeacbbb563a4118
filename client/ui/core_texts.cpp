/*
 * Translates the core's English messages for display. CoreText first tries a message against the
 * patterns with placeholders; on a hit the pattern is translated and the captured values are put
 * back in. Anything else is looked up as a whole text. The marked strings give lupdate its source
 * texts, and those in kPatterns also drive the matching at run time: Expression compiles each of
 * them once, on the first non-empty call.
 */
#include "core_texts.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <string_view>
#include <vector>

#include "control/connection_control.h"
#include "control/update_check.h"
#include "service/remote_config.h"

namespace quorvex::ui {
namespace {

// The context for the run-time lookups. It has to equal the literal in every QT_TRANSLATE_NOOP
// here, since a translation filed under another context is not found.
constexpr char kContext[] = "CoreTexts";

// The core's fixed texts for lupdate; the checks keep the copies here equal to the core's
// constants.
constexpr const char* kUnusableServer = QT_TRANSLATE_NOOP("CoreTexts", "The selected node is not available,please re-select");
constexpr const char* kVpnOff = QT_TRANSLATE_NOOP("CoreTexts", "VPN is Off");
constexpr const char* kRefreshFailure = QT_TRANSLATE_NOOP("CoreTexts", "Check the network, please open it again!");
constexpr const char* kDesktopSaveFailed = QT_TRANSLATE_NOOP(
    "CoreTexts",
    "Your desktop proxy settings could not be read and saved, so they were left as they are and the VPN was not "
    "switched on.");
constexpr const char* kDesktopChangeFailed =
    QT_TRANSLATE_NOOP("CoreTexts", "Your desktop proxy settings could not be changed, so the VPN was not switched on.");
constexpr const char* kDesktopRestoreFailed = QT_TRANSLATE_NOOP(
    "CoreTexts",
    "Your desktop proxy settings could not be put back. The VPN stays on, so that your desktop does not point at a "
    "closed proxy; try again.");
constexpr const char* kModeSwitchFailed =
    QT_TRANSLATE_NOOP("CoreTexts", "The desktop proxy could not be switched to the chosen mode.");
constexpr const char* kHeldByAnother =
    QT_TRANSLATE_NOOP("CoreTexts", "Another Quorvex client of this installation is switching the VPN or holds it on.");
constexpr const char* kMachineModeVmess = QT_TRANSLATE_NOOP(
    "CoreTexts",
    "Whole-machine mode needs a Shadowsocks server: UDP and DNS are carried through the Shadowsocks engine's UDP "
    "gateway, which a VMess server does not offer. Connect to this server in Global or PAC mode.");
constexpr const char* kMachineMode = QT_TRANSLATE_NOOP("CoreTexts", "Whole-machine mode (every program)");
constexpr const char* kPackageUpdate = QT_TRANSLATE_NOOP(
    "CoreTexts",
    "A new version of Quorvex is available. Install it with your package manager (for example: sudo apt update && "
    "sudo apt upgrade).");
// Compared through string_view, by content and at compile time: a wording changed on one side only
// stops the build. kOtherTexts and kPatterns have no such check, so when the core rewords one of
// those, the lookup misses and the English text is shown.
static_assert(std::string_view(kPackageUpdate) == kPackageUpdateText);
static_assert(std::string_view(kMachineModeVmess) == kMachineModeVmessText);
static_assert(std::string_view(kMachineMode) == kMachineModeText);
static_assert(std::string_view(kUnusableServer) == kUnusableServerText);
static_assert(std::string_view(kVpnOff) == kVpnOffText);
static_assert(std::string_view(kRefreshFailure) == kRefreshFailureText);
static_assert(std::string_view(kDesktopSaveFailed) == kDesktopSaveFailedText);
static_assert(std::string_view(kDesktopChangeFailed) == kDesktopChangeFailedText);
static_assert(std::string_view(kDesktopRestoreFailed) == kDesktopRestoreFailedText);
static_assert(std::string_view(kModeSwitchFailed) == kModeSwitchFailedText);
static_assert(std::string_view(kHeldByAnother) == kHeldByAnotherText);
// The account requests' network failures (NetworkFailureText) and the connection worker's
// local failures; the ones with %1 and %2 carry a path, a port or a program, and are
// recognised by their fixed parts.
[[maybe_unused]] constexpr const char* kOtherTexts[] = {
    QT_TRANSLATE_NOOP("CoreTexts", "Check the network and re-login!"),
    QT_TRANSLATE_NOOP("CoreTexts", "Check the network and re-register!"),
    QT_TRANSLATE_NOOP("CoreTexts", "Check the network and resend!"),
    QT_TRANSLATE_NOOP("CoreTexts", "The local HTTP proxy could not be started."),
    QT_TRANSLATE_NOOP("CoreTexts", "The local SOCKS service could not be started."),
    QT_TRANSLATE_NOOP("CoreTexts", "A VMess core started earlier could not be ended."),
    QT_TRANSLATE_NOOP("CoreTexts", "The VMess core refused the server's settings."),
    // The mode of another client's tunnel (ModeText).
    QT_TRANSLATE_NOOP("CoreTexts", "Global Mode (all traffic)"),
    QT_TRANSLATE_NOOP("CoreTexts", "PAC mode (bak.pac decides)"),
};
// Order matters, as the first match wins. The port text ending in "Close it and connect again."
// stands before the shorter one because the shorter would match it too, capturing "nginx. Close it
// and connect again" as %2. In each pattern %1 comes before %2, since captures are numbered by
// position.
constexpr const char* kPatterns[] = {
    QT_TRANSLATE_NOOP("CoreTexts", "The tunnel engine (liblinks.so) could not be loaded from %1."),
    QT_TRANSLATE_NOOP("CoreTexts", "The VMess core's configuration could not be written to %1."),
    QT_TRANSLATE_NOOP("CoreTexts", "The VMess core (%1) is missing."),
    QT_TRANSLATE_NOOP("CoreTexts", "The tunnel's lock file could not be created in %1."),
    QT_TRANSLATE_NOOP("CoreTexts", "The VMess core (%1) could not be started."),
    QT_TRANSLATE_NOOP("CoreTexts", "The VMess core's record (%1) could not be written."),
    QT_TRANSLATE_NOOP("CoreTexts", "Port %1, which the VMess core needs, is in use by %2. Close it and connect again."),
    QT_TRANSLATE_NOOP("CoreTexts", "Port %1, which the VMess core needs, is in use by %2."),
    QT_TRANSLATE_NOOP("CoreTexts", "The VMess core did not open its port %1 in time."),
    // Whole-machine mode; %1 is the helper's own text (quorvex-netd speaks English only).
    QT_TRANSLATE_NOOP("CoreTexts", "Whole-machine mode could not listen for the machine's connections: %1"),
    QT_TRANSLATE_NOOP("CoreTexts", "Whole-machine mode could not be switched on: %1"),
    QT_TRANSLATE_NOOP("CoreTexts", "Whole-machine mode could not carry UDP through the engine: %1"),
    QT_TRANSLATE_NOOP("CoreTexts", "Whole-machine mode needs the server's IPv4 address; \"%1\" is none."),
};

// A pattern as a whole-text expression whose %1 and %2 capture what the core put there.
QRegularExpression Expression(const char* pattern) {
  // "The VMess core (%1) is missing." splits into "The VMess core (" and ") is missing.". Escaping
  // the pieces before the join keeps their brackets and full stops literal, so that the added (.*)
  // are the only groups.
  QStringList parts = QString::fromUtf8(pattern).split(QRegularExpression(QStringLiteral("%[12]")));
  for (QString& part : parts) part = QRegularExpression::escape(part);
  const QString expression = parts.join(QStringLiteral("(.*)"));
  // Anchored, so a longer message that merely contains the pattern does not match; the dot takes
  // line breaks too, so a captured value may span several lines.
  return QRegularExpression(QRegularExpression::anchoredPattern(expression),
                            QRegularExpression::DotMatchesEverythingOption);
}

}  // namespace

QString CoreText(const std::string& text) {
  if (text.empty()) return {};
  const QString english = QString::fromStdString(text);
  // Built in the order of kPatterns: index i below picks both an expression and its source text.
  static const std::vector<QRegularExpression> expressions = [] {
    std::vector<QRegularExpression> built;
    for (const char* pattern : kPatterns) built.push_back(Expression(pattern));
    return built;
  }();
  for (size_t i = 0; i < expressions.size(); ++i) {
    const QRegularExpressionMatch match = expressions[i].match(english);
    if (!match.hasMatch()) continue;
    // The lookup key is the pattern with its placeholders, not the filled-in message, which no
    // translation file could list.
    QString translated = QCoreApplication::translate(kContext, kPatterns[i]);
    // arg() fills the lowest-numbered placeholder left: with "1080" and "nginx" captured, the
    // first round replaces %1 and the second %2, wherever the translation has placed them.
    for (int part = 1; part <= match.lastCapturedIndex(); ++part) translated = translated.arg(match.captured(part));
    return translated;
  }
  // A text without a translation (the service's own) comes back unchanged.
  return QCoreApplication::translate(kContext, text.c_str());
}

}  // namespace quorvex::ui
