#pragma once
// The layout of the main window: the main view and the twelve popup pages, every control
// under its layout name, as the skin's "main" layout file (skin/client/main.ui) lays them out.
// The window looks controls up here instead of searching by name.

#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTextEdit;
class QScrollArea;
class QVBoxLayout;

namespace quorvex::ui {

class CAnimRing;

struct MainLayout {
  // Main view.
  QPushButton *smallBtn, *closeBtn, *SideEdgeBtn, *gopremiumLab;
  QLabel* VPNNotice;
  CAnimRing *connectGif, *connectingGif;
  QPushButton* startEndBtn;
  QWidget* SelectLayout;
  QLabel* mainCountry;
  QPushButton* selectBtn;
  QWidget* noticeVer;
  QLabel* noticeContent;
  QPushButton* noticeTitle;
  QLabel* unreachableNotice;
  QPushButton* unreachableBtn;
  QWidget* AdverLayout;
  QPushButton *buttomAdverBtn, *closeAdverBtn;
  QStackedWidget* popupWndLayout;
  // Page 0.
  QPushButton *side_nickNameBtn, *side_accountType, *side_headerBtn, *side_modeBtn, *side_machineBtn;
  QLabel* side_machineNotice;
  QComboBox* side_language;
  // Page 1.
  QLabel *account_email, *account_endTime, *account_enterUrl;
  // Page 2.
  QLineEdit* node_search;
  QPushButton *node_searchCancel, *recommend, *allBtn, *streamBtn;
  QStackedWidget* nodeTabPage;
  QVBoxLayout* node_recommendVer;
  QVBoxLayout* node_searchLayout;
  // Page 5.
  QPushButton *sign_inBtn, *sign_upBtn, *sign_forgotTitle, *sign_sendVerification;
  QStackedWidget* sign_signTab;
  QLineEdit *sign_customerEdit, *sign_passwdEdit, *reg_customerEdit, *reg_passwdEdit;
  QLineEdit *forget_CustomerEdit, *forget_VerCodeEdit, *forget_passwdEdit;
  QLabel* forget_emailTip;
  QWidget* forget_passwdLayout;
  // Sets the layout files' texts again in the language now installed (texts set from code are
  // the window's to set again).
  std::function<void()> Retranslate;
  // Fonts of the layout by id.
  static QFont Font(int id);
};

// Sets the whole layout up in `window`.
MainLayout BuildMainLayout(QWidget* window);

}  // namespace quorvex::ui
