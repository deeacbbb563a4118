#pragma once
// The country table: the service's two-letter codes (its own "UK", "KT" and "CS" included)
// mapped to display names and the flag images of the skin.

#include <QString>
#include <map>
#include <string>

namespace quorvex::ui {

struct CountryEntry {
  QString name;
  QString flag;  // "images/node/country_icon_xx.png"
};

using CountryTable = std::map<std::string, CountryEntry>;

// The 75 entries, filled once.
const CountryTable& Countries();
// The resource path of a skin image ("images/node/icon_fastest.png" -> ":/images/...").
QString SkinImage(const QString& entry);

}  // namespace quorvex::ui
