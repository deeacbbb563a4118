/*
 * Builds the lookup table from country code to display name and flag path, and turns skin paths
 * into Qt resource paths. The table is made on the first call of Countries and shared by later
 * callers. Its flag paths have no resource prefix; SkinImage adds one.
 */
#include "country_table.h"

namespace quorvex::ui {

const CountryTable& Countries() {
  static const CountryTable table = [] {
    struct Row {
      const char* code;
      const char* name;
    };
    // Row order does not matter, since the map sorts by code, but codes have to be unique: a
    // repeated one would overwrite the earlier row. Lookups are case-sensitive, so a caller has to
    // pass the code in upper case.
    static constexpr Row kRows[] = {
        {"AU", "Australia"},
        {"AE", "United Arab Emirates"},
        {"AR", "Argentina"},
        {"AT", "Austria"},
        {"BD", "Bangladesh"},
        {"BE", "Belgium"},
        {"BG", "Bulgaria"},
        {"BR", "Brazil"},
        {"CA", "Canada"},
        {"CH", "Switzerland"},
        {"CL", "Chile"},
        {"CN", "China"},
        {"CS", "Czech"},
        {"CZ", "Czech Republic"},
        {"DE", "Germany"},
        {"DK", "Denmark"},
        {"DZ", "Algeria"},
        {"EE", "Estonia"},
        {"EG", "Egypt"},
        {"ES", "Spain"},
        {"FI", "Finland"},
        {"FR", "France"},
        {"GH", "Ghana"},
        {"GR", "Greece"},
        {"HK", "Hongkong"},
        {"HR", "Republic of Croatia"},
        {"HU", "Hungary"},
        {"ID", "Indonesia"},
        {"IR", "Iran"},
        {"IT", "Italy"},
        {"IE", "Ireland"},
        {"IL", "Israel"},
        {"IN", "India"},
        {"JP", "Japan"},
        {"KH", "Kampuchea"},
        {"KR", "Korea"},
        {"KT", "Republic of Ivory Coast"},
        {"LA", "Laos"},
        {"LK", "Sri Lanka"},
        {"LR", "Liberia"},
        {"LT", "Lithuania"},
        {"LU", "Luxembourg"},
        {"LV", "Latvia"},
        {"MD", "The Republic of Moldova"},
        {"MM", "Burma"},
        {"MO", "Macao"},
        {"MX", "Mexico"},
        {"MY", "Malaysia"},
        {"NG", "Nigeria"},
        {"NL", "Netherlands"},
        {"NO", "Norway"},
        {"NP", "Nepal"},
        {"NZ", "New Zealand"},
        {"PH", "Philippines"},
        {"PK", "Pakistan"},
        {"PL", "Poland"},
        {"PT", "Portugal"},
        {"QA", "Qatar"},
        {"RO", "Romania"},
        {"RU", "Russia"},
        {"SA", "Saudi Arabia"},
        {"SD", "Sudan"},
        {"SE", "Sweden"},
        {"SG", "Singapore"},
        {"TH", "Thailand"},
        {"TR", "Turkey"},
        {"TW", "Taiwan"},
        {"UA", "Ukraine"},
        {"UG", "Uganda"},
        {"UK", "United Kingdom"},
        {"US", "America"},
        {"UZ", "Uzbekistan"},
        {"VN", "Vietnam"},
        {"ZA", "South Africa"},
        {"ZW", "Zimbabwe"},
    };
    CountryTable built;
    for (const Row& row : kRows) {
      // Only the file name takes the lower-case code: "AU" stays the key while its flag is
      // "images/node/country_icon_au.png".
      const QString code = QString::fromLatin1(row.code).toLower();
      built[row.code] = {QString::fromUtf8(row.name), QStringLiteral("images/node/country_icon_%1.png").arg(code)};
    }
    return built;
  }();
  return table;
}

// Accepts an entry with or without a leading slash: "/images/a.png" and "images/a.png" both give
// ":/images/a.png". An entry that already starts with ":/" would get a second prefix.
QString SkinImage(const QString& entry) {
  return entry.startsWith(QLatin1Char('/')) ? QStringLiteral(":") + entry : QStringLiteral(":/") + entry;
}

}  // namespace quorvex::ui
