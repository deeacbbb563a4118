/*
 * One language code is held for the whole process, and Apply sets it from a saved choice or the
 * system locale. Apply also swaps the Qt translators and the layout direction. The font and text
 * helpers read that code on each call, so fonts and strings made before a change keep the old
 * language until they are rebuilt.
 */
#include "language.h"

#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>

#include "service/local_settings.h"

namespace quorvex::i18n {
namespace {

std::string& Current() {
  static std::string current = "en";
  return current;
}

// The match is exact and case-sensitive, so "zh" or an empty string is not shipped.
bool Shipped(const std::string& code) {
  for (const Language& language : Languages())
    if (code == language.code) return true;
  return false;
}

}  // namespace

const std::vector<Language>& Languages() {
  static const std::vector<Language> languages = {
      {"en", "English"},
      {"zh_CN", "简体中文"},
      {"zh_TW", "繁體中文"},
      {"fa", "فارسی"},
      {"ru", "Русский"},
  };
  return languages;
}

// Each code returned here is also in Languages(), which lets Apply use the result unchecked.
// Script and territory are alternatives: Hong Kong gives zh_TW whatever its script, while
// Singapore in simplified script gives zh_CN.
std::string LanguageForLocale(const QLocale& locale) {
  switch (locale.language()) {
    case QLocale::Chinese:
      // Traditional letters in Taiwan, Hong Kong and Macao, and wherever the script says so.
      if (locale.script() == QLocale::TraditionalChineseScript || locale.territory() == QLocale::Taiwan ||
          locale.territory() == QLocale::HongKong || locale.territory() == QLocale::Macao)
        return "zh_TW";
      return "zh_CN";
    case QLocale::Persian:
      return "fa";
    case QLocale::Russian:
      return "ru";
    default:
      return "en";
  }
}

// An unknown or missing value comes back empty, which Apply takes as a request to follow the
// system locale. SaveLanguage writes without checking, so the filtering happens here.
std::string SavedLanguage(const std::string& program_dir) {
  const std::string saved = ReadProfileValue(program_dir + kLocalSettingsName, kConfigSection, kLanguageSettingKey);
  return Shipped(saved) ? saved : std::string();
}

bool SaveLanguage(const std::string& program_dir, const std::string& choice) {
  return WriteProfileValue(program_dir + kLocalSettingsName, kConfigSection, kLanguageSettingKey, choice);
}

const std::string& CurrentLanguage() { return Current(); }

bool IsRightToLeft(const std::string& code) { return code == "fa"; }

// In a right-to-left language the result is two invisible characters longer than the text, so it
// is for display and not for comparing.
QString LeftToRightPiece(const QString& text) {
  if (!IsRightToLeft(Current())) return text;
  // LEFT-TO-RIGHT EMBEDDING ... POP DIRECTIONAL FORMATTING.
  return QChar(0x202A) + text + QChar(0x202C);
}

QStringList UiFamilies(const QString& first) {
  // Chinese variants share code points but differ in letter shapes, and the first family that has
  // a glyph draws it. The order therefore decides which shapes appear.
  const QString simplified = QStringLiteral("Noto Sans CJK SC"), traditional = QStringLiteral("Noto Sans CJK TC");
  QStringList families{first};
  if (Current() == "zh_TW")
    families << traditional << simplified;
  else
    families << simplified << traditional;
  families << QStringLiteral("Noto Sans Arabic") << QStringLiteral("Noto Sans");
  return families;
}

QFont UiFont(int pixel_size, bool bold, const QString& first) {
  QFont font;
  font.setFamilies(UiFamilies(first));
  font.setPixelSize(pixel_size);
  font.setBold(bold);
  return font;
}

CLanguage::CLanguage() = default;

CLanguage::~CLanguage() { Remove(); }

// The translators are taken out of the application before they are destroyed. Removing one that
// was never installed, as after a failed load, does nothing.
void CLanguage::Remove() {
  if (own_) QCoreApplication::removeTranslator(own_.get());
  if (qt_) QCoreApplication::removeTranslator(qt_.get());
  own_.reset();
  qt_.reset();
}

std::string CLanguage::Apply(const std::string& choice) {
  const std::string code = Shipped(choice) ? choice : LanguageForLocale(QLocale::system());
  Remove();
  // Set before the new translators go in, so that code reacting to the language change already
  // reads the new one.
  Current() = code;
  if (code != "en") {
    own_ = std::make_unique<QTranslator>();
    // If the load fails, the texts stay untranslated, but the language code and layout direction
    // still change.
    if (own_->load(QStringLiteral(":/i18n/quorvex_%1.qm").arg(QString::fromStdString(code))))
      QCoreApplication::installTranslator(own_.get());
    // Qt's own texts (edit menus of the fields) from Debian's Qt translations.
    qt_ = std::make_unique<QTranslator>();
    if (qt_->load(QStringLiteral("qtbase_%1").arg(QString::fromStdString(code)),
                  QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
      QCoreApplication::installTranslator(qt_.get());
  }
  // Installing and removing the translators has told the windows to re-set their texts.
  QGuiApplication::setLayoutDirection(IsRightToLeft(code) ? Qt::RightToLeft : Qt::LeftToRight);
  return code;
}

// Current() is left alone, so fonts and LeftToRightPiece go on following the earlier language. On
// a failed load the earlier translators are already gone and the direction is unchanged.
bool CLanguage::ApplyFile(const QString& qm_path, Qt::LayoutDirection direction) {
  Remove();
  own_ = std::make_unique<QTranslator>();
  if (!own_->load(qm_path)) return false;
  QCoreApplication::installTranslator(own_.get());
  QGuiApplication::setLayoutDirection(direction);
  return true;
}

}  // namespace quorvex::i18n
