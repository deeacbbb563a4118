#pragma once
// The language of the window programs (the client and the updater): the system locale by
// default, English where no shipped translation fits, or the choice saved under "language"
// in "local.cfg" ([config], beside the account). Applying a language installs our
// translation and Qt's own (its dialogs and edit menus), sets the layout direction (Persian
// reads right to left) and the font families that carry its letters.

#include <QFont>
#include <QStringList>
#include <QTranslator>
#include <memory>
#include <string>
#include <vector>

class QLocale;

namespace quorvex::i18n {

struct Language {
  const char* code;  // "en", "zh_CN", "zh_TW", "fa", "ru"
  const char* name;  // in its own language, as a chooser lists it
};
// English first, then the shipped translations.
const std::vector<Language>& Languages();

// The shipped language that fits `locale`; "en" when none does.
std::string LanguageForLocale(const QLocale& locale);
// The saved choice in `program_dir` ("" = follow the system), and saving it.
std::string SavedLanguage(const std::string& program_dir);
bool SaveLanguage(const std::string& program_dir, const std::string& choice);

// The language in use (after Apply); "en" before.
const std::string& CurrentLanguage();
// True for languages written right to left.
bool IsRightToLeft(const std::string& code);

// `text` (a date, a figure with its unit) kept left to right as one piece inside a translated
// text: in a right-to-left language the bidirectional algorithm would otherwise order its
// parts ("2099-12-31 23:59:59") from the right. Unchanged in left-to-right languages.
QString LeftToRightPiece(const QString& text);

// Font families of the windows: `first` (Roboto unless a window names its own) keeps English
// looking as it always did; then the families that carry Chinese (the variant of the language
// in use first) and Persian letters.
QStringList UiFamilies(const QString& first = QStringLiteral("Roboto"));
// A font of the windows: `pixel_size` pixels, `bold` or not.
QFont UiFont(int pixel_size, bool bold = false, const QString& first = QStringLiteral("Roboto"));

// The translators of one program. Apply() may be called again to switch: windows receive
// QEvent::LanguageChange and re-set their texts.
class CLanguage {
 public:
  CLanguage();
  ~CLanguage();
  // `choice`: a code of Languages() or "" for the system locale. Returns the language used.
  std::string Apply(const std::string& choice);
  // A translation file of our own in place of the shipped one (the tests' pseudo-translation).
  bool ApplyFile(const QString& qm_path, Qt::LayoutDirection direction = Qt::LeftToRight);

 private:
  void Remove();
  std::unique_ptr<QTranslator> own_;
  std::unique_ptr<QTranslator> qt_;
};

}  // namespace quorvex::i18n
