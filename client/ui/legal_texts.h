#pragma once
// The long static texts of the terms-of-service and privacy-policy pages.

#include <QString>

namespace quorvex::ui {

QString TermsOfServiceText();
QString PrivacyPolicyText();

}  // namespace quorvex::ui
