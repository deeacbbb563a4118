/*
 * Fills the server page with a tree of foldable countries, or with a flat list of search hits,
 * both made from a map of regions to JSON server arrays. Build drops the old tree, makes a new
 * scroll area, then adds the automatic entries and the country nodes; a Recommend build first
 * sorts the servers into the lists that a Streaming build reads later. Name buttons are passed to
 * hook_, which connects them outside this class. The fold and latency maps hold plain pointers
 * into the current tree, so they are emptied whenever that tree is deleted.
 */
#include "server_list.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "country_table.h"
#include "main_layout.h"
#include "widgets.h"

namespace quorvex::ui {
namespace {

constexpr int kNodeHeight = 50;
constexpr int kSearchRowHeight = 49;
constexpr int kTreeInset = 20;
constexpr int kSearchWidth = 340;
constexpr int kSearchActiveWidth = 290;
const QString kSelected = QStringLiteral("color:#FFFFFFFF;background:#FF55CEE0;");
const QString kUnselected = QStringLiteral("color:#FF55CEE0;background:#FFFFFFFF;");

// Deletes at once, not through deleteLater: pointers to the rows or to anything inside them are
// dead on return. The widget goes before its layout item because the item does not own it.
void RemoveAll(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* widget = item->widget()) delete widget;
    delete item;
  }
}

// Folds only the 26 ASCII letters, whatever the locale: "Tokyo 01" becomes "tokyo 01", while the
// bytes of UTF-8 letters beyond ASCII pass unchanged and so still match by exact case.
std::string FoldAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

QWidget* Row(QWidget* parent, int height, int inset) {
  auto* row = new QWidget(parent);
  row->setObjectName(QStringLiteral("node_row"));
  row->setFixedHeight(height);
  // Has a plain QWidget paint the border and background of its style sheet. The id selector there
  // keeps the border off the labels and buttons inside the row.
  row->setAttribute(Qt::WA_StyledBackground);
  row->setStyleSheet(QStringLiteral("#node_row{border-bottom:1px solid #FFE6E6E7;background:white;}"));
  // Callers cast row->layout() back to QHBoxLayout to add stretches, so the type of this layout
  // must stay.
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(inset, 0, 14, 0);
  layout->setSpacing(8);
  layout->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  return row;
}

QPushButton* RowButton(QWidget* row, const char* name, const QString& text, const QString& description) {
  QPushButton* button = MakeButton(row, name, text, description);
  button->setStyleSheet(
      QStringLiteral("QPushButton{border:none;background:transparent;color:#FF455C66;"
                     "text-align:left;}QPushButton:hover{color:#2FA9C7;}"));
  // Defaults that callers may narrow afterwards: AddCountry sets a height of 20 for servers and a
  // width of 200 for countries. The small minimum width lets a long name be cut rather than widen
  // the row.
  button->setFixedHeight(24);
  button->setMinimumWidth(10);
  return button;
}

QLabel* Lock(QWidget* row) {
  return MakeImage(row, "node_lock", QStringLiteral(":/images/node/icon_server_lock.png"), 12, 15);
}

// Anything but an array gives an empty list, so a malformed country shows without servers.
std::vector<CServerItem> ItemsOf(const Json::Value& servers) {
  std::vector<CServerItem> items;
  if (!servers.isArray()) return items;
  // An element that is no server object is passed over: the rest of the list still shows.
  for (const Json::Value& server : servers)
    if (server.isObject()) items.push_back(ReadServerItem(server));
  return items;
}

// The numeric id stored as a button's "tag". Surrounding blanks are ignored (" 42 " gives 42);
// text that is not wholly a number, or does not fit an int, gives 0. Latency labels are keyed by
// the id string instead and do not depend on this conversion.
int TagOf(const std::string& serverid) {
  bool ok = false;
  const int tag = QString::fromStdString(serverid).trimmed().toInt(&ok);
  return ok ? tag : 0;
}

}  // namespace

namespace {

// One fixed row at the head of the tree. `name` becomes the button's object name, by which
// Retranslate finds the entry again. The texts are kept untranslated and go through tr() at each
// use, so a change of language can be applied later.
struct AutomaticEntry {
  const char* name;
  const char* text;
  const char* description;
  bool vip_only;  // shows the lock to free accounts
};
constexpr AutomaticEntry kAutomaticEntries[] = {
    {"node_freeBtn", QT_TRANSLATE_NOOP("CServerListView", "Free Servers"),
     QT_TRANSLATE_NOOP("CServerListView", "Connects to the best free server"), false},
    {"node_fastBtn", QT_TRANSLATE_NOOP("CServerListView", "The Fastest Server"),
     QT_TRANSLATE_NOOP("CServerListView", "Connects to the fastest server"), true},
};

}  // namespace

// The tab buttons of `ui` must exist already, since they are styled here, and `ui` must outlive
// this object, which keeps a reference.
CServerListView::CServerListView(MainLayout& ui, std::function<void(QPushButton*)> hook)
    : ui_(ui), hook_(std::move(hook)) {
  SetTabColours(kTabRecommend);
}

QString CServerListView::FlagOf(const std::string& code) {
  const auto found = Countries().find(code);
  return found == Countries().end() ? QString() : found->second.flag;
}

void CServerListView::SetTabColours(int list_tab) {
  QPushButton* tabs[] = {ui_.recommend, ui_.allBtn, ui_.streamBtn};
  // Tabs count from 1 and the array from 0: for kTabAll (2) the match is i = 1, allBtn. The array
  // order must therefore follow ListTab.
  for (int i = 0; i < 3; ++i)
    tabs[i]->setStyleSheet(
        QStringLiteral("QPushButton{border:none;%1}").arg(i + 1 == list_tab ? kSelected : kUnselected));
}

// A fold button shows only an icon, so its accessible name has to carry the entry it belongs to.
void CServerListView::NameFold(QPushButton* fold, const QString& entry) {
  fold->setAccessibleName(tr("Fold %1").arg(entry));
  fold->setAccessibleDescription(tr("Shows or hides the entries of %1").arg(entry));
}

// Works on the existing widgets in place, which keeps the folds and latency texts as they are.
// Buttons are recognised by object name, and server buttons, whose names differ by tab, by their
// "tag" property.
void CServerListView::Retranslate() {
  QWidget* hosts[] = {tree_body_, ui_.node_searchLayout->parentWidget()};
  for (QWidget* host : hosts) {
    // There is no tree body before the first Build or after Clear; the search results are still
    // handled then.
    if (host == nullptr) continue;
    for (QPushButton* button : host->findChildren<QPushButton*>()) {
      const QString name = button->objectName();
      for (const AutomaticEntry& entry : kAutomaticEntries) {
        if (name != QLatin1String(entry.name)) continue;
        button->setText(tr(entry.text));
        button->setAccessibleName(tr(entry.text));
        button->setAccessibleDescription(tr(entry.description));
      }
      if (name == QStringLiteral("CountryBtn"))
        button->setAccessibleDescription(tr("Shows or hides the servers of %1").arg(button->text()));
      else if (name == QStringLiteral("continentBtn"))
        button->setAccessibleDescription(tr("Shows or hides the countries of %1").arg(button->text()));
      else if (button->property("tag").isValid())
        button->setAccessibleDescription(tr("Connects to this server"));
    }
  }
  // The keys are the name buttons that AddFoldNode inserted, so the cast back to QPushButton
  // holds. Both maps are walked to cover countries and continents.
  for (const auto* map : {&fold_map_, &continent_map_})
    for (auto found = map->begin(); found != map->end(); ++found)
      NameFold(found.value(), static_cast<QPushButton*>(found.key())->text());
}

// Forgets every pointer into the deleted tree, so that Toggle, SetLatency and Retranslate find
// nothing instead of dead widgets. The server lists made by RebuildDerived are kept.
void CServerListView::Clear() {
  RemoveAll(ui_.node_recommendVer);
  tree_ = tree_body_ = nullptr;
  for (auto& labels : latency_labels_) labels.clear();
  fold_map_.clear();
  continent_map_.clear();
}

// Also sets tree_body_, which AddAutomaticEntries writes to, so it has to run before that. The
// scroll area owns the body; deleting it from the layout frees the whole tree.
QWidget* CServerListView::NewTree() {
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("node_tree"));
  // The body follows the width of the viewport, which is why the horizontal bar can be off.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setStyleSheet(
      QStringLiteral("QScrollBar:vertical{width:5px;background:transparent;}"
                     "QScrollBar::handle:vertical{background:#D5DDE1;border-radius:2px;}"));
  scroll->viewport()->setStyleSheet(QStringLiteral("background:white;"));
  auto* body = new QWidget(scroll);
  body->setObjectName(QStringLiteral("node_treeBody"));
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(kTreeInset, 0, 0, 0);
  column->setSpacing(0);
  column->setAlignment(Qt::AlignTop);
  // QScrollArea wants the widget's layout in place before it is handed over.
  scroll->setWidget(body);
  ui_.node_recommendVer->addWidget(scroll);
  tree_ = scroll;
  tree_body_ = body;
  return body;
}

void CServerListView::AddAutomaticEntries(bool vip) {
  for (const AutomaticEntry& entry : kAutomaticEntries) {
    QWidget* row = Row(tree_body_, kNodeHeight, 0);
    row->layout()->addWidget(MakeImage(row, "node_autoIcon", QStringLiteral(":/images/node/icon_fastest.png"), 24, 24));
    QPushButton* button = RowButton(row, entry.name, tr(entry.text), tr(entry.description));
    row->layout()->addWidget(button);
    static_cast<QHBoxLayout*>(row->layout())->addStretch();
    // The lock is only a picture: the button is hooked for free accounts as well.
    if (entry.vip_only && !vip) row->layout()->addWidget(Lock(row));
    hook_(button);
    tree_body_->layout()->addWidget(row);
  }
}

// Completes `row` with a fold button and returns the empty container for its entries. The name
// button is the key under which Toggle later finds the fold, so it must live in the same tree.
QWidget* CServerListView::AddFoldNode(QWidget* parent_body, QWidget* row, QPushButton* name_button, bool continent) {
  auto* fold = new QPushButton(row);
  fold->setObjectName(QStringLiteral("node_foldBtn"));
  fold->setCheckable(true);
  fold->setFixedSize(16, 16);
  NameFold(fold, name_button->text());
  fold->setStyleSheet(
      QStringLiteral("QPushButton{border:none;border-image:url(:/images/node/icon_open.png);}"
                     "QPushButton:checked{border-image:url(:/images/node/icon_node_close.png);}"));
  // The row is already filled by the caller; index 0 puts the fold ahead of the icon and name.
  static_cast<QHBoxLayout*>(row->layout())->insertWidget(0, fold);
  auto* children = new QWidget(parent_body);
  children->setObjectName(QStringLiteral("node_children"));
  auto* column = new QVBoxLayout(children);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  QObject::connect(fold, &QPushButton::toggled, children, &QWidget::setVisible);
  // The row is added just before its container, so the entries appear directly beneath it.
  parent_body->layout()->addWidget(row);
  parent_body->layout()->addWidget(children);
  (continent ? continent_map_ : fold_map_).insert(name_button, fold);
  return children;
}

// Adds one country node with a row for each of `items`. `list_tab` must be 1 to 3, as it selects
// the latency map, and `depth` indents: at depth 1, under a continent, the country row starts at
// 12 and its servers at 52.
QWidget* CServerListView::AddCountry(QWidget* parent_body, const QString& country, const Json::Value&,
                                     const std::vector<CServerItem>& items, const char* server_button, int list_tab,
                                     bool vip, int depth) {
  QWidget* row = Row(parent_body, kNodeHeight, depth * 12);
  // The flag of the last server whose code is known, else the entry named like the country.
  QString flag;
  for (const CServerItem& item : items)
    if (!FlagOf(item.country).isEmpty()) flag = FlagOf(item.country);
  if (flag.isEmpty())
    for (const auto& [code, entry] : Countries())
      if (entry.name == country) flag = entry.flag;
  QLabel* flag_label = MakeImage(row, "node_flag", flag.isEmpty() ? QString() : SkinImage(flag), 24, 18);
  row->layout()->addWidget(flag_label);
  QPushButton* name = RowButton(row, "CountryBtn", country, tr("Shows or hides the servers of %1").arg(country));
  name->setFixedWidth(200);
  row->layout()->addWidget(name);
  static_cast<QHBoxLayout*>(row->layout())->addStretch();
  // Free accounts see a lock on the country until one of its servers turns out to be free. With
  // the groups "vip", "free", "vip", the country's lock and the second server's are hidden and the
  // other two stay.
  QLabel* country_lock = nullptr;
  if (!vip) {
    country_lock = Lock(row);
    row->layout()->addWidget(country_lock);
  }
  hook_(name);
  QWidget* children = AddFoldNode(parent_body, row, name, false);
  for (const CServerItem& item : items) {
    QWidget* server = Row(children, kNodeHeight, depth * 12 + 40);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    QPushButton* button =
        RowButton(server, server_button, QString::fromStdString(item.servername), tr("Connects to this server"));
    button->setFixedHeight(20);
    button->setProperty("tag", TagOf(item.serverid));
    QLabel* latency = MakeLabel(server, "node_latency", QString());
    latency->setFont(MainLayout::Font(7));
    latency->setFixedHeight(15);
    latency->setStyleSheet(QStringLiteral("color:#FF00AC2C;"));
    texts->addWidget(button);
    texts->addWidget(latency);
    // The stretch factor gives the texts all spare width and so pushes the lock to the right edge.
    static_cast<QHBoxLayout*>(server->layout())->addLayout(texts, 1);
    // An id that occurs twice in a tab keeps only its last label, the one SetLatency will update.
    latency_labels_[list_tab - 1][item.serverid] = latency;
    if (!vip) {
      QLabel* lock = Lock(server);
      server->layout()->addWidget(lock);
      if (item.group == "free") {
        lock->hide();
        if (country_lock != nullptr) country_lock->hide();
      }
    }
    hook_(button);
    children->layout()->addWidget(server);
  }
  return children;
}

// Fills three lists in one pass. The two flags are independent, so a server may be both
// recommended and streaming. Each region's value must be a JSON object or null: getMemberNames
// gives no names for null and fails on other types.
void CServerListView::RebuildDerived(const RegionMap& regions) {
  all_servers_.clear();
  recommended_.clear();
  streaming_.clear();
  for (const auto& [region, countries] : regions) {
    for (const std::string& country : countries.getMemberNames()) {
      std::vector<CServerItem> recommended, streaming;
      for (const CServerItem& item : ItemsOf(countries[country])) {
        all_servers_.push_back(item);
        if (item.recommend) recommended.push_back(item);
        if (item.video) streaming.push_back(item);
      }
      const QString name = QString::fromStdString(country);
      // Countries without a match get no entry and hence no empty node. The assignment replaces: a
      // country listed under two regions keeps the later region's servers here, while all_servers_
      // holds those of both.
      if (!recommended.empty()) recommended_[name] = recommended;
      if (!streaming.empty()) streaming_[name] = streaming;
    }
  }
}

// `list_tab` must be a ListTab value. With a new region map, the Recommend tab has to be built
// before Streaming, which shows the lists left by the last Recommend build; the All tab reads
// `regions` directly.
void CServerListView::Build(int list_tab, const RegionMap& regions, bool vip) {
  RemoveAll(ui_.node_recommendVer);
  if (list_tab == kTabRecommend) RebuildDerived(regions);
  QWidget* body = NewTree();
  // The old tree's pointers must go before the rows below register theirs. All three latency maps
  // are emptied because only one tab's tree exists at a time.
  for (auto& labels : latency_labels_) labels.clear();
  fold_map_.clear();
  continent_map_.clear();
  AddAutomaticEntries(vip);
  if (list_tab == kTabAll) {
    for (const auto& [region, countries] : regions) {
      QWidget* row = Row(body, kNodeHeight, 0);
      const QString name = QString::fromStdString(region);
      QPushButton* button =
          RowButton(row, "continentBtn", name, tr("Shows or hides the countries of %1").arg(name));
      row->layout()->addWidget(button);
      hook_(button);
      QWidget* children = AddFoldNode(body, row, button, true);
      for (const std::string& country : countries.getMemberNames())
        AddCountry(children, QString::fromStdString(country), countries[country], ItemsOf(countries[country]),
                   "allNodeBtn", list_tab, vip, 1);
    }
  } else {
    const auto& source = list_tab == kTabRecommend ? recommended_ : streaming_;
    // These lists are maps keyed by name, so the countries come in QString order with no regard to
    // region. The button names keep the servers of the two tabs distinguishable.
    for (const auto& [country, items] : source)
      AddCountry(body, country, Json::Value(), items, list_tab == kTabRecommend ? "subNodeBtn" : "subMusicNodeBtn",
                 list_tab, vip, 0);
  }
  static_cast<QVBoxLayout*>(body->layout())->addStretch();
}

// Changes only the fold's checked state; the toggled signal does the rest, just as for a click on
// the fold itself. A button that is in neither map is ignored.
void CServerListView::Toggle(QWidget* button) {
  QPushButton* fold = fold_map_.value(button, nullptr);
  if (fold == nullptr) fold = continent_map_.value(button, nullptr);
  if (fold != nullptr) fold->setChecked(!fold->isChecked());
}

// Narrows the field from 340 to 290, which frees 50 pixels for the cancel button, and turns to the
// results page.
void CServerListView::SearchOn() {
  ui_.node_search->setFixedWidth(kSearchActiveWidth);
  ui_.node_searchCancel->show();
  ui_.nodeTabPage->setCurrentIndex(1);
}

// Rebuilds the results from scratch for the current text, matching it anywhere in a server's name.
// It reads `regions` rather than all_servers_, so it does not rely on a tree having been built.
void CServerListView::SearchText(const RegionMap& regions) {
  const std::string query = FoldAscii(ui_.node_search->text().toStdString());
  // Comes before the test for an empty query, so emptying the field also removes the earlier
  // results.
  RemoveAll(ui_.node_searchLayout);
  if (query.empty()) return;
  QWidget* host = ui_.node_searchLayout->parentWidget();
  for (const auto& [region, countries] : regions) {
    for (const std::string& country : countries.getMemberNames()) {
      for (const CServerItem& item : ItemsOf(countries[country])) {
        if (FoldAscii(item.servername).find(query) == std::string::npos) continue;
        QWidget* row = Row(host, kSearchRowHeight, 30);
        // Replaces the style set by Row: results are divided by the separate, indented line added
        // below instead of a border.
        row->setStyleSheet(QStringLiteral("#node_row{background:white;}"));
        const QString flag = FlagOf(item.country);
        row->layout()->addWidget(
            MakeImage(row, "node_flag",
                      SkinImage(flag.isEmpty() ? QStringLiteral("images/node/icon_fastest.png") : flag), 24, 24));
        QPushButton* button =
            RowButton(row, "node_SearchBtn", QString::fromStdString(item.servername), tr("Connects to this server"));
        button->setFixedSize(200, 20);
        button->setProperty("tag", TagOf(item.serverid));
        row->layout()->addWidget(button);
        hook_(button);
        ui_.node_searchLayout->addWidget(row);
        auto* separator = new QWidget(host);
        separator->setObjectName(QStringLiteral("node_separator"));
        separator->setFixedHeight(1);
        separator->setAttribute(Qt::WA_StyledBackground);
        separator->setStyleSheet(QStringLiteral("background:#FFE6E6E7;margin-left:20px;"));
        ui_.node_searchLayout->addWidget(separator);
      }
    }
  }
}

void CServerListView::SearchOff() {
  // Moves the focus out of the search field while the button is still visible; a hidden widget
  // would not receive it at once.
  ui_.node_searchCancel->setFocus();
  ui_.node_searchCancel->hide();
  ui_.nodeTabPage->setCurrentIndex(0);
  ui_.node_search->setFixedWidth(kSearchWidth);
  // Keeps clear() from announcing a text change, which could start another search. The results are
  // therefore removed explicitly below.
  ui_.node_search->blockSignals(true);
  ui_.node_search->clear();
  ui_.node_search->blockSignals(false);
  RemoveAll(ui_.node_searchLayout);
}

// Only the tab built last has labels, so a result for a server it does not show is dropped
// silently.
void CServerListView::SetLatency(const std::string& serverid, const QString& text) {
  for (auto& labels : latency_labels_) {
    const auto found = labels.find(serverid);
    if (found != labels.end()) found->second->setText(text);
  }
}

// Null for a tab number outside 1 to 3, for a tab that is not the one built last, and for an
// unknown id.
QLabel* CServerListView::LatencyLabel(int list_tab, const std::string& serverid) const {
  if (list_tab < 1 || list_tab > 3) return nullptr;
  const auto found = latency_labels_[list_tab - 1].find(serverid);
  return found == latency_labels_[list_tab - 1].end() ? nullptr : found->second;
}

}  // namespace quorvex::ui
