#pragma once
// The server list page: three tabs of collapsible trees (Recommend, All, Streaming), each
// headed by the two automatic choices, with flags, locks for free accounts and latency
// labels; and the search by server name. Built from the region map of the sign-in answer.

#include <QCoreApplication>
#include <QHash>
#include <QString>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "service/service_records.h"

class QLabel;
class QPushButton;
class QWidget;

namespace quorvex::ui {

struct MainLayout;

enum ListTab { kTabRecommend = 1, kTabAll = 2, kTabStreaming = 3 };

class CServerListView {
  Q_DECLARE_TR_FUNCTIONS(CServerListView)

 public:
  // `hook` connects a created button to the window's event table.
  CServerListView(MainLayout& ui, std::function<void(QPushButton*)> hook);

  void SetTabColours(int list_tab);
  // Builds the tab's tree; the Recommend tab also rebuilds the derived lists first.
  void Build(int list_tab, const RegionMap& regions, bool vip);
  // Removes the shown tree (sign-out).
  void Clear();
  // Sets the list's own texts (automatic entries, descriptions) again in the language now
  // installed; server and country names are the service's and stay.
  void Retranslate();
  // A click on "CountryBtn" or "continentBtn": flips its node's fold button.
  void Toggle(QWidget* button);
  void SearchOn();
  void SearchText(const RegionMap& regions);
  void SearchOff();

  // Every server of the map in region, country and array order (latency test, selection).
  const std::vector<CServerItem>& all_servers() const { return all_servers_; }
  // The latency label of `serverid` in the shown tree, or null.
  void SetLatency(const std::string& serverid, const QString& text);
  QLabel* LatencyLabel(int list_tab, const std::string& serverid) const;
  // The flag of a country code, or empty when the table does not know it.
  static QString FlagOf(const std::string& code);

 private:
  struct Node;
  QWidget* NewTree();
  void AddAutomaticEntries(bool vip);
  QWidget* AddCountry(QWidget* parent_body, const QString& country, const Json::Value& servers,
                      const std::vector<CServerItem>& items, const char* server_button, int list_tab, bool vip,
                      int depth);
  QWidget* AddFoldNode(QWidget* parent_body, QWidget* row, QPushButton* name_button, bool continent);
  void RebuildDerived(const RegionMap& regions);
  static void NameFold(QPushButton* fold, const QString& entry);

  MainLayout& ui_;
  std::function<void(QPushButton*)> hook_;
  QWidget* tree_ = nullptr;  // the scroll area of the shown tree
  QWidget* tree_body_ = nullptr;
  std::vector<CServerItem> all_servers_;
  std::map<QString, std::vector<CServerItem>> recommended_, streaming_;
  std::map<std::string, QLabel*> latency_labels_[3];
  QHash<QWidget*, QPushButton*> fold_map_, continent_map_;
};

}  // namespace quorvex::ui
