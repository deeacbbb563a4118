<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW">
<context>
    <name>CMainWnd</name>
    <message>
        <source>Your desktop&apos;s proxy settings are not managed by Quorvex, so they were left as they are. Set your programs&apos; proxy to %1, or choose whole-machine mode to carry every program&apos;s traffic.</source>
        <translation>您的桌面代理設定不由 Quorvex 管理，因此保持原樣。請將您的程式的代理設定為 %1，或選擇整機模式以承載所有程式的流量。</translation>
    </message>
    <message>
        <source>The connection failed: the service could not be reached or gave no usable answer.</source>
        <translation>連線失敗：無法連上服務，或服務未傳回可用的回應。</translation>
    </message>
    <message>
        <source>Quorvex</source>
        <translation>Quorvex</translation>
    </message>
    <message>
        <source>Free Servers</source>
        <translation>免費伺服器</translation>
    </message>
    <message>
        <source>The Fastest Server</source>
        <translation>最快的伺服器</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>連線</translation>
    </message>
    <message>
        <source>VPN is On</source>
        <translation>VPN 已開啟</translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation>中斷連線</translation>
    </message>
    <message>
        <source>%1ms</source>
        <translation>%1 毫秒</translation>
    </message>
    <message>
        <source>Send Verification code</source>
        <translation>傳送驗證碼</translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation>%1 秒</translation>
    </message>
    <message>
        <source>%1s</source>
        <translation>%1 秒</translation>
    </message>
    <message>
        <source>VIP Account</source>
        <translation>VIP 帳戶</translation>
    </message>
    <message>
        <source>Free Account</source>
        <translation>免費帳戶</translation>
    </message>
    <message>
        <source>End at: %1</source>
        <translation>到期：%1</translation>
    </message>
    <message>
        <source>Copy successful</source>
        <translation>已複製</translation>
    </message>
    <message>
        <source>Sign in/Sign out</source>
        <translation>登入/登出</translation>
    </message>
    <message>
        <source>Unable to update, please check if the update program exists！</source>
        <translation>無法更新，請檢查更新程式是否存在！</translation>
    </message>
    <message>
        <source>%1 B/s</source>
        <translation>%1 B/s</translation>
    </message>
    <message>
        <source>%1 KiB/s</source>
        <translation>%1 KiB/s</translation>
    </message>
    <message>
        <source>%1 MiB/s</source>
        <translation>%1 MiB/s</translation>
    </message>
    <message>
        <source>Show Main Window</source>
        <translation>顯示主視窗</translation>
    </message>
    <message>
        <source>Exit Quorvex</source>
        <translation>結束 Quorvex</translation>
    </message>
    <message>
        <source>The server seems unreachable</source>
        <translation>伺服器似乎無法連上</translation>
    </message>
    <message>
        <source>The server seems unreachable: data goes out but nothing comes back. Choose another server.</source>
        <translation>伺服器似乎無法連上：資料已送出，卻沒有任何回應。請選擇其他伺服器。</translation>
    </message>
    <message>
        <source>Up %1  Down %2</source>
        <translation>上傳 %1  下載 %2</translation>
    </message>
    <message>
        <source>System language</source>
        <translation>跟隨系統</translation>
    </message>
    <message>
        <source>Your desktop proxy settings could not be put back, so the VPN is still on. Exit anyway and leave your desktop pointing at a proxy that will be gone?</source>
        <translation>無法還原您的桌面代理設定，因此 VPN 仍處於開啟狀態。仍要結束，讓桌面繼續指向一個即將消失的代理嗎？</translation>
    </message>
    <message>
        <source>Exit anyway</source>
        <translation>仍要結束</translation>
    </message>
    <message>
        <source>The VPN is on in %1 (pid %2): %3 server %4, %5. Switch it off?</source>
        <translation>VPN 已在 %1（pid %2）中開啟：%3 伺服器 %4，%5。要關閉嗎？</translation>
    </message>
    <message>
        <source>Switch off</source>
        <translation>關閉</translation>
    </message>
    <message>
        <source>The other client could not be asked to switch off.</source>
        <translation>無法要求另一個用戶端關閉 VPN。</translation>
    </message>
    <message>
        <source>Unable to update, the update information could not be written to the program folder！</source>
        <translation>無法更新，更新資訊無法寫入程式資料夾！</translation>
    </message>
    <message>
        <source>Switches the VPN off and ends Quorvex</source>
        <translation>關閉 VPN 並結束 Quorvex</translation>
    </message>
    <message>
        <source>On now: every program&apos;s traffic goes through the VPN</source>
        <translation>已開啟：所有程式的流量都經過 VPN</translation>
    </message>
    <message>
        <source>Nothing leaves outside the VPN until you disconnect</source>
        <translation>在您中斷連線之前，不會有流量繞過 VPN</translation>
    </message>
    <message>
        <source>Every program, UDP and DNS too (needs quorvex-netd); from the next connect</source>
        <translation>所有程式，包括 UDP 和 DNS（需要 quorvex-netd）；下次連線時生效</translation>
    </message>
    <message>
        <source>Block traffic when the tunnel is down</source>
        <translation>通道中斷時封鎖流量</translation>
    </message>
    <message>
        <source>In whole-machine mode: from connect to disconnect nothing leaves the machine outside the VPN, also while the server cannot be reached</source>
        <translation>整機模式下：從連線到中斷連線，任何流量都不會繞過 VPN 離開本機，即使伺服器無法連線時也是如此</translation>
    </message>
    <message>
        <source>Keep the local network reachable</source>
        <translation>保持區域網路可連線</translation>
    </message>
    <message>
        <source>In whole-machine mode: printers, the router and other devices of your own network stay reachable directly</source>
        <translation>整機模式下：印表機、路由器和您自己網路中的其他裝置仍可直接連線</translation>
    </message>
    <message>
        <source>Start at login</source>
        <translation>登入時啟動</translation>
    </message>
    <message>
        <source>Quorvex starts in the tray when you log in</source>
        <translation>登入時 Quorvex 在系統匣中啟動</translation>
    </message>
    <message>
        <source>Connect at start</source>
        <translation>啟動時連線</translation>
    </message>
    <message>
        <source>When Quorvex starts, it connects the last server in the last mode once the network is up</source>
        <translation>Quorvex 啟動後，一旦網路可用，便以上次的模式連線上次的伺服器</translation>
    </message>
    <message>
        <source>Start at login could not be changed: %1</source>
        <translation>無法變更登入時啟動：%1</translation>
    </message>
    <message>
        <source>Waiting for the network to connect…</source>
        <translation>正在等待網路以便連線…</translation>
    </message>
    <message>
        <source>Quorvex did not connect at start: sign in first.</source>
        <translation>Quorvex 啟動時未連線：請先登入。</translation>
    </message>
    <message>
        <source>Quorvex did not connect at start: the VPN is already on in %1 (pid %2).</source>
        <translation>Quorvex 啟動時未連線：VPN 已在 %1（pid %2）中開啟。</translation>
    </message>
    <message>
        <source>Quorvex did not connect at start: %1</source>
        <translation>Quorvex 啟動時未連線：%1</translation>
    </message>
    <message>
        <source>The block could not be lifted: %1</source>
        <translation>無法解除封鎖：%1</translation>
    </message>
    <message>
        <source>Let traffic out again</source>
        <translation>重新放行流量</translation>
    </message>
    <message>
        <source>Lifts the kill switch that blocks all traffic since the connect failed</source>
        <translation>解除連線失敗後封鎖所有流量的斷網保護</translation>
    </message>
    <message>
        <source>Nothing leaves the machine: the kill switch holds until you let traffic out again</source>
        <translation>沒有任何流量離開本機：斷網保護一直生效，直到您重新放行流量</translation>
    </message>
</context>
<context>
    <name>CMessageBoxErrorWnd</name>
    <message>
        <source>OK</source>
        <translation>確定</translation>
    </message>
</context>
<context>
    <name>CServerListView</name>
    <message>
        <source>Free Servers</source>
        <translation>免費伺服器</translation>
    </message>
    <message>
        <source>Connects to the best free server</source>
        <translation>連線到最佳的免費伺服器</translation>
    </message>
    <message>
        <source>The Fastest Server</source>
        <translation>最快的伺服器</translation>
    </message>
    <message>
        <source>Connects to the fastest server</source>
        <translation>連線到最快的伺服器</translation>
    </message>
    <message>
        <source>Fold %1</source>
        <translation>摺疊 %1</translation>
    </message>
    <message>
        <source>Shows or hides the entries of %1</source>
        <translation>顯示或隱藏 %1 的項目</translation>
    </message>
    <message>
        <source>Shows or hides the servers of %1</source>
        <translation>顯示或隱藏 %1 的伺服器</translation>
    </message>
    <message>
        <source>Connects to this server</source>
        <translation>連線到此伺服器</translation>
    </message>
    <message>
        <source>Shows or hides the countries of %1</source>
        <translation>顯示或隱藏 %1 的國家</translation>
    </message>
</context>
<context>
    <name>CoreTexts</name>
    <message>
        <source>The selected node is not available,please re-select</source>
        <translation>所選節點無法使用，請重新選擇</translation>
    </message>
    <message>
        <source>VPN is Off</source>
        <translation>VPN 已關閉</translation>
    </message>
    <message>
        <source>Check the network, please open it again!</source>
        <translation>請檢查網路，然後重新開啟！</translation>
    </message>
    <message>
        <source>Check the network and re-login!</source>
        <translation>請檢查網路並重新登入！</translation>
    </message>
    <message>
        <source>Check the network and re-register!</source>
        <translation>請檢查網路並重新註冊！</translation>
    </message>
    <message>
        <source>Check the network and resend!</source>
        <translation>請檢查網路並重新傳送！</translation>
    </message>
    <message>
        <source>The local HTTP proxy could not be started.</source>
        <translation>無法啟動本機 HTTP 代理。</translation>
    </message>
    <message>
        <source>Your desktop proxy settings could not be read and saved, so they were left as they are and the VPN was not switched on.</source>
        <translation>無法讀取並儲存您的桌面代理設定，因此設定維持不變，VPN 未開啟。</translation>
    </message>
    <message>
        <source>Your desktop proxy settings could not be changed, so the VPN was not switched on.</source>
        <translation>無法變更您的桌面代理設定，因此 VPN 未開啟。</translation>
    </message>
    <message>
        <source>Your desktop proxy settings could not be put back. The VPN stays on, so that your desktop does not point at a closed proxy; try again.</source>
        <translation>無法還原您的桌面代理設定。VPN 保持開啟，以免桌面指向已關閉的代理；請再試一次。</translation>
    </message>
    <message>
        <source>The desktop proxy could not be switched to the chosen mode.</source>
        <translation>無法將桌面代理切換到所選模式。</translation>
    </message>
    <message>
        <source>Another Quorvex client of this installation is switching the VPN or holds it on.</source>
        <translation>此安裝中的另一個 Quorvex 用戶端正在切換 VPN 或正在使用它。</translation>
    </message>
    <message>
        <source>The local SOCKS service could not be started.</source>
        <translation>無法啟動本機 SOCKS 服務。</translation>
    </message>
    <message>
        <source>A VMess core started earlier could not be ended.</source>
        <translation>無法結束先前啟動的 VMess 核心。</translation>
    </message>
    <message>
        <source>The VMess core refused the server&apos;s settings.</source>
        <translation>VMess 核心拒絕了伺服器的設定。</translation>
    </message>
    <message>
        <source>Global Mode (all traffic)</source>
        <translation>全域模式（所有流量）</translation>
    </message>
    <message>
        <source>PAC mode (bak.pac decides)</source>
        <translation>PAC 模式（由 bak.pac 決定）</translation>
    </message>
    <message>
        <source>The tunnel engine (liblinks.so) could not be loaded from %1.</source>
        <translation>無法從 %1 載入通道引擎（liblinks.so）。</translation>
    </message>
    <message>
        <source>The VMess core&apos;s configuration could not be written to %1.</source>
        <translation>無法將 VMess 核心的設定寫入 %1。</translation>
    </message>
    <message>
        <source>The VMess core (%1) is missing.</source>
        <translation>缺少 VMess 核心（%1）。</translation>
    </message>
    <message>
        <source>The VMess core (%1) could not be started.</source>
        <translation>無法啟動 VMess 核心（%1）。</translation>
    </message>
    <message>
        <source>The VMess core&apos;s record (%1) could not be written.</source>
        <translation>無法寫入 VMess 核心的記錄（%1）。</translation>
    </message>
    <message>
        <source>Port %1, which the VMess core needs, is in use by %2. Close it and connect again.</source>
        <translation>VMess 核心需要的連接埠 %1 正被 %2 占用。請關閉它後重新連線。</translation>
    </message>
    <message>
        <source>Port %1, which the VMess core needs, is in use by %2.</source>
        <translation>VMess 核心需要的連接埠 %1 正被 %2 占用。</translation>
    </message>
    <message>
        <source>The VMess core did not open its port %1 in time.</source>
        <translation>VMess 核心未能及時開啟連接埠 %1。</translation>
    </message>
    <message>
        <source>Whole-machine mode needs a Shadowsocks server: UDP and DNS are carried through the Shadowsocks engine&apos;s UDP gateway, which a VMess server does not offer. Connect to this server in Global or PAC mode.</source>
        <translation>整機模式需要 Shadowsocks 伺服器：UDP 和 DNS 透過 Shadowsocks 引擎的 UDP 閘道傳輸，而 VMess 伺服器不提供該閘道。請以全域模式或 PAC 模式連線此伺服器。</translation>
    </message>
    <message>
        <source>Whole-machine mode (every program)</source>
        <translation>整機模式（所有程式）</translation>
    </message>
    <message>
        <source>Whole-machine mode could not listen for the machine&apos;s connections: %1</source>
        <translation>整機模式無法監聽本機的連線：%1</translation>
    </message>
    <message>
        <source>Whole-machine mode could not be switched on: %1</source>
        <translation>無法開啟整機模式：%1</translation>
    </message>
    <message>
        <source>Whole-machine mode could not carry UDP through the engine: %1</source>
        <translation>整機模式無法透過引擎傳輸 UDP：%1</translation>
    </message>
    <message>
        <source>Whole-machine mode needs the server&apos;s IPv4 address; &quot;%1&quot; is none.</source>
        <translation>整機模式需要伺服器的 IPv4 位址；「%1」不是。</translation>
    </message>
    <message>
        <source>A new version of Quorvex is available. Install it with your package manager (for example: sudo apt update &amp;&amp; sudo apt upgrade).</source>
        <translation>Quorvex 有新版本可用。請用套件管理員安裝（例如：sudo apt update &amp;&amp; sudo apt upgrade）。</translation>
    </message>
    <message>
        <source>The tunnel&apos;s lock file could not be created in %1.</source>
        <translation>無法在 %1 中建立通道鎖定檔。</translation>
    </message>
</context>
<context>
    <name>LoadWindow</name>
    <message>
        <source>Loading</source>
        <translation>載入中</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Menu</source>
        <translation>選單</translation>
    </message>
    <message>
        <source>Opens the side menu</source>
        <translation>開啟側邊選單</translation>
    </message>
    <message>
        <source>Go Premium</source>
        <translation>升級進階版</translation>
    </message>
    <message>
        <source>Opens the purchase page in the web browser</source>
        <translation>在瀏覽器中開啟購買頁面</translation>
    </message>
    <message>
        <source>Minimise</source>
        <translation>最小化</translation>
    </message>
    <message>
        <source>Minimises the window</source>
        <translation>將視窗最小化</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>關閉</translation>
    </message>
    <message>
        <source>Hides the window; Quorvex keeps running in the tray</source>
        <translation>隱藏視窗；Quorvex 在系統匣中繼續執行</translation>
    </message>
    <message>
        <source>VPN is Off</source>
        <translation>VPN 已關閉</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>連線</translation>
    </message>
    <message>
        <source>Switches the VPN on or off</source>
        <translation>開啟或關閉 VPN</translation>
    </message>
    <message>
        <source>Select Location</source>
        <translation>選擇位置</translation>
    </message>
    <message>
        <source>Shows the server list to choose where to connect</source>
        <translation>顯示伺服器清單以選擇連線位置</translation>
    </message>
    <message>
        <source>The server seems unreachable: data goes out but nothing comes back.</source>
        <translation>伺服器似乎無法連上：只有送出，沒有回應。</translation>
    </message>
    <message>
        <source>Choose another server</source>
        <translation>選擇其他伺服器</translation>
    </message>
    <message>
        <source>Shows the server list</source>
        <translation>顯示伺服器清單</translation>
    </message>
    <message>
        <source>Notice</source>
        <translation>公告</translation>
    </message>
    <message>
        <source>Opens the notice in the web browser</source>
        <translation>在瀏覽器中開啟公告</translation>
    </message>
    <message>
        <source>Advert</source>
        <translation>廣告</translation>
    </message>
    <message>
        <source>Opens the offer in the web browser</source>
        <translation>在瀏覽器中開啟優惠</translation>
    </message>
    <message>
        <source>Close advert</source>
        <translation>關閉廣告</translation>
    </message>
    <message>
        <source>Hides the advert strip</source>
        <translation>隱藏廣告列</translation>
    </message>
    <message>
        <source>Closes this page and returns to the main view</source>
        <translation>關閉此頁並返回主畫面</translation>
    </message>
    <message>
        <source>Account picture</source>
        <translation>帳戶頭像</translation>
    </message>
    <message>
        <source>Opens the account page</source>
        <translation>開啟帳戶頁面</translation>
    </message>
    <message>
        <source>Sign in/Sign out</source>
        <translation>登入/登出</translation>
    </message>
    <message>
        <source>Signs in, or opens the account page when signed in</source>
        <translation>登入；已登入時開啟帳戶頁面</translation>
    </message>
    <message>
        <source>Free account</source>
        <translation>免費帳戶</translation>
    </message>
    <message>
        <source>The kind of the account; opens the account page</source>
        <translation>帳戶類型；開啟帳戶頁面</translation>
    </message>
    <message>
        <source>Account</source>
        <translation>帳戶</translation>
    </message>
    <message>
        <source>Account details</source>
        <translation>帳戶詳細資料</translation>
    </message>
    <message>
        <source>Global Mode</source>
        <translation>全域模式</translation>
    </message>
    <message>
        <source>All network links via VPN</source>
        <translation>所有網路連線都經過 VPN</translation>
    </message>
    <message>
        <source>On: all network links go through the VPN; off: the PAC list decides</source>
        <translation>開啟：所有網路連線都經過 VPN；關閉：由 PAC 清單決定</translation>
    </message>
    <message>
        <source>Help Center</source>
        <translation>說明中心</translation>
    </message>
    <message>
        <source>Opens the help pages</source>
        <translation>開啟說明頁面</translation>
    </message>
    <message>
        <source>Live Chat</source>
        <translation>線上客服</translation>
    </message>
    <message>
        <source>Opens the support chat</source>
        <translation>開啟客服聊天</translation>
    </message>
    <message>
        <source>Terms of Service</source>
        <translation>服務條款</translation>
    </message>
    <message>
        <source>Shows the terms of service</source>
        <translation>顯示服務條款</translation>
    </message>
    <message>
        <source>Share Quorvex</source>
        <translation>分享 Quorvex</translation>
    </message>
    <message>
        <source>Shows the invitation text of the account</source>
        <translation>顯示帳戶的邀請文字</translation>
    </message>
    <message>
        <source>About</source>
        <translation>關於</translation>
    </message>
    <message>
        <source>Shows the version of Quorvex</source>
        <translation>顯示 Quorvex 的版本</translation>
    </message>
    <message>
        <source>Your Subscription</source>
        <translation>您的訂閱</translation>
    </message>
    <message>
        <source>For all devices</source>
        <translation>適用於所有裝置</translation>
    </message>
    <message>
        <source>Renew</source>
        <translation>續訂</translation>
    </message>
    <message>
        <source>Opens the purchase page to renew</source>
        <translation>開啟購買頁面續訂</translation>
    </message>
    <message>
        <source>Invite friends to sign up and try Quorvex for free.</source>
        <translation>邀請好友註冊，免費試用 Quorvex。</translation>
    </message>
    <message>
        <source>Enter url</source>
        <translation>邀請連結</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>複製</translation>
    </message>
    <message>
        <source>Copies the invitation text to the clipboard</source>
        <translation>將邀請文字複製到剪貼簿</translation>
    </message>
    <message>
        <source>Sign Out</source>
        <translation>登出</translation>
    </message>
    <message>
        <source>Signs out and forgets the saved account</source>
        <translation>登出並清除儲存的帳戶</translation>
    </message>
    <message>
        <source>Ping test</source>
        <translation>延遲測試</translation>
    </message>
    <message>
        <source>Measures the latency of every server</source>
        <translation>測量每台伺服器的延遲</translation>
    </message>
    <message>
        <source>SELECT LOCATION</source>
        <translation>選擇位置</translation>
    </message>
    <message>
        <source>Search for country or city</source>
        <translation>搜尋國家或城市</translation>
    </message>
    <message>
        <source>Lists the servers whose name contains the text</source>
        <translation>列出名稱包含該文字的伺服器</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Ends the search and returns to the server tabs</source>
        <translation>結束搜尋並返回伺服器分頁</translation>
    </message>
    <message>
        <source>Recommend</source>
        <translation>推薦</translation>
    </message>
    <message>
        <source>Shows the recommended servers</source>
        <translation>顯示推薦的伺服器</translation>
    </message>
    <message>
        <source>All</source>
        <translation>全部</translation>
    </message>
    <message>
        <source>Shows every server by region</source>
        <translation>依地區顯示所有伺服器</translation>
    </message>
    <message>
        <source>Streaming</source>
        <translation>串流</translation>
    </message>
    <message>
        <source>Shows the servers for video streaming</source>
        <translation>顯示適合影音串流的伺服器</translation>
    </message>
    <message>
        <source>Run ping test?</source>
        <translation>執行延遲測試？</translation>
    </message>
    <message>
        <source>Run ping test, detect the fastest server node in your area.</source>
        <translation>執行延遲測試，找出您所在地區最快的伺服器節點。</translation>
    </message>
    <message>
        <source>Closes this page</source>
        <translation>關閉此頁</translation>
    </message>
    <message>
        <source>Run Test</source>
        <translation>開始測試</translation>
    </message>
    <message>
        <source>Connection Failed</source>
        <translation>連線失敗</translation>
    </message>
    <message>
        <source>Check that your network works.</source>
        <translation>請檢查您的網路是否正常。</translation>
    </message>
    <message>
        <source>Choose another server.</source>
        <translation>請選擇其他伺服器。</translation>
    </message>
    <message>
        <source>Try again in a moment.</source>
        <translation>請稍後再試。</translation>
    </message>
    <message>
        <source>Contact us if it keeps failing.</source>
        <translation>如果仍然失敗，請聯絡我們。</translation>
    </message>
    <message>
        <source>Contact Us</source>
        <translation>聯絡我們</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>返回</translation>
    </message>
    <message>
        <source>Returns to the main view</source>
        <translation>返回主畫面</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>重試</translation>
    </message>
    <message>
        <source>Connects again</source>
        <translation>重新連線</translation>
    </message>
    <message>
        <source>Sign In</source>
        <translation>登入</translation>
    </message>
    <message>
        <source>Shows the sign-in form</source>
        <translation>顯示登入表單</translation>
    </message>
    <message>
        <source>Sign Up</source>
        <translation>註冊</translation>
    </message>
    <message>
        <source>Shows the sign-up form</source>
        <translation>顯示註冊表單</translation>
    </message>
    <message>
        <source>Forgot password</source>
        <translation>忘記密碼</translation>
    </message>
    <message>
        <source>The form that resets a forgotten password</source>
        <translation>重設忘記密碼的表單</translation>
    </message>
    <message>
        <source>Closes the sign-in page</source>
        <translation>關閉登入頁面</translation>
    </message>
    <message>
        <source>Your Email</source>
        <translation>您的電子郵件</translation>
    </message>
    <message>
        <source>Type the e-mail address of the account</source>
        <translation>輸入帳戶的電子郵件地址</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>密碼</translation>
    </message>
    <message>
        <source>Type the password; it is not shown</source>
        <translation>輸入密碼；密碼不會顯示</translation>
    </message>
    <message>
        <source>Forgot?</source>
        <translation>忘記密碼？</translation>
    </message>
    <message>
        <source>Resets a forgotten password with a code sent by e-mail</source>
        <translation>以電子郵件寄送的驗證碼重設忘記的密碼</translation>
    </message>
    <message>
        <source>Signs in</source>
        <translation>登入</translation>
    </message>
    <message>
        <source>Create a Quorvex Account</source>
        <translation>建立 Quorvex 帳戶</translation>
    </message>
    <message>
        <source>Create Account</source>
        <translation>建立帳戶</translation>
    </message>
    <message>
        <source>Creates the account and signs in</source>
        <translation>建立帳戶並登入</translation>
    </message>
    <message>
        <source>Already have an account Sign in</source>
        <translation>已有帳戶？登入</translation>
    </message>
    <message>
        <source>Please enter your email</source>
        <translation>請輸入您的電子郵件</translation>
    </message>
    <message>
        <source>Verification Code</source>
        <translation>驗證碼</translation>
    </message>
    <message>
        <source>Type the code that was sent by e-mail</source>
        <translation>輸入電子郵件中收到的驗證碼</translation>
    </message>
    <message>
        <source>Send Verification code</source>
        <translation>傳送驗證碼</translation>
    </message>
    <message>
        <source>Sends a verification code to the e-mail address</source>
        <translation>向電子郵件地址傳送驗證碼</translation>
    </message>
    <message>
        <source>Type the new password</source>
        <translation>輸入新密碼</translation>
    </message>
    <message>
        <source>Submit</source>
        <translation>送出</translation>
    </message>
    <message>
        <source>Sets the new password with the code</source>
        <translation>以驗證碼設定新密碼</translation>
    </message>
    <message>
        <source>Remember your password?Sign In</source>
        <translation>想起密碼了？登入</translation>
    </message>
    <message>
        <source>By clicking Sign In,you agree to our </source>
        <translation>點選「登入」即表示您同意我們的</translation>
    </message>
    <message>
        <source>Privacy Policy</source>
        <translation>隱私權政策</translation>
    </message>
    <message>
        <source>Shows the privacy policy</source>
        <translation>顯示隱私權政策</translation>
    </message>
    <message>
        <source>and</source>
        <translation>和</translation>
    </message>
    <message>
        <source>Upgrade the latest version for a more secure and stable web service.Upgrade the latest version</source>
        <translation>升級到最新版本，享受更安全、更穩定的網路服務。升級到最新版本</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>確定</translation>
    </message>
    <message>
        <source>Quorvex Terms Of Service</source>
        <translation>Quorvex 服務條款</translation>
    </message>
    <message>
        <source>Quorvex Privacy Policy</source>
        <translation>Quorvex 隱私權政策</translation>
    </message>
    <message>
        <source>Quorvex</source>
        <translation>Quorvex</translation>
    </message>
    <message>
        <source>Privacy Fast Safety</source>
        <translation>隱私 快速 安全</translation>
    </message>
    <message>
        <source>Update?</source>
        <translation>要更新嗎？</translation>
    </message>
    <message>
        <source>Upgrade the latest version for a more secure and stable service.</source>
        <translation>升級到最新版本，享受更安全、更穩定的服務。</translation>
    </message>
    <message>
        <source>Keeps this version for now</source>
        <translation>暫時保留目前版本</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>更新</translation>
    </message>
    <message>
        <source>Installs the latest version and restarts Quorvex</source>
        <translation>安裝最新版本並重新啟動 Quorvex</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>語言</translation>
    </message>
    <message>
        <source>Chooses the language of Quorvex; the choice is kept</source>
        <translation>選擇 Quorvex 的語言；選擇會被保存</translation>
    </message>
    <message>
        <source>Privacy Policy</source>
        <comment>after: By clicking Sign In, you agree to our</comment>
        <translation>隱私權政策</translation>
    </message>
    <message>
        <source>Terms of Service</source>
        <comment>after: By clicking Sign In, you agree to our ... and</comment>
        <translation>服務條款</translation>
    </message>
    <message>
        <source>Whole-machine mode</source>
        <translation>整機模式</translation>
    </message>
    <message>
        <source>Every program, UDP and DNS too (needs quorvex-netd); from the next connect</source>
        <translation>所有程式，包括 UDP 和 DNS（需要 quorvex-netd）；下次連線時生效</translation>
    </message>
    <message>
        <source>On: every program&apos;s traffic goes through the VPN, the desktop proxy is left as it is; takes effect at the next connect</source>
        <translation>開啟：所有程式的流量都經過 VPN，桌面代理保持不變；下次連線時生效</translation>
    </message>
    <message>
        <source>V %1</source>
        <translation>版本 %1</translation>
    </message>
</context>
<context>
    <name>MaskWindow</name>
    <message>
        <source>Mask</source>
        <translation>遮罩</translation>
    </message>
</context>
<context>
    <name>MsgboxErrorWnd</name>
    <message>
        <source>Quorvex</source>
        <translation>Quorvex</translation>
    </message>
    <message>
        <source>close</source>
        <translation>關閉</translation>
    </message>
    <message>
        <source>Closes this message without confirming it</source>
        <translation>關閉此訊息而不確認</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>訊息</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>確定</translation>
    </message>
    <message>
        <source>Confirms this message and closes it</source>
        <translation>確認此訊息並關閉</translation>
    </message>
</context>
<context>
    <name>PingPrompt</name>
    <message>
        <source>PING</source>
        <translation>延遲測試</translation>
    </message>
    <message>
        <source>Run ping test?</source>
        <translation>執行延遲測試？</translation>
    </message>
    <message>
        <source>Run ping test, detect the fastest server node in your area.</source>
        <translation>執行延遲測試，找出您所在地區最快的伺服器節點。</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Closes the prompt; no test runs</source>
        <translation>關閉提示；不進行測試</translation>
    </message>
    <message>
        <source>Run Test</source>
        <translation>開始測試</translation>
    </message>
    <message>
        <source>Measures the latency of every server and shows the list</source>
        <translation>測量每台伺服器的延遲並顯示清單</translation>
    </message>
</context>
<context>
    <name>PrivacyPolicy</name>
    <message>
        <source>Last updated July 15, 2019</source>
        <translation>最後更新：2019 年 7 月 15 日</translation>
    </message>
    <message>
        <source>Quorvex Privacy Policy</source>
        <translation>Quorvex 隱私權政策</translation>
    </message>
    <message>
        <source>The full text; scroll to read on</source>
        <translation>全文；捲動以繼續閱讀</translation>
    </message>
    <message>
        <source>1. What we keep
The e-mail address of your account, the end of your subscription and a device identifier that keeps one account from being shared by strangers.

2. What we do not keep
We do not log the sites you visit or the content of your traffic through our servers.

3. On your computer
The client keeps the signed-in account in a file beside the program, readable only by you, and the password in your desktop keyring when one is available. Signing out deletes both.

4. Your proxy settings
While the VPN is on, the client points your desktop proxy settings at the tunnel and puts your own settings back when it is switched off, also after a crash at the next start.

5. Contact
Write to us through the Contact Us entry of the client.</source>
        <translation>1. 我們保存的資訊
您帳戶的電子郵件地址、訂閱的到期時間，以及一個防止帳戶被陌生人共用的裝置識別碼。

2. 我們不保存的資訊
我們不記錄您造訪的網站，也不記錄經過我們伺服器的流量內容。

3. 在您的電腦上
用戶端把已登入的帳戶保存在程式旁一個只有您能讀取的檔案中；在有桌面金鑰圈時，密碼保存在金鑰圈中。登出會刪除兩者。

4. 您的代理設定
VPN 開啟時，用戶端會把桌面代理設定指向通道，關閉時還原您原本的設定；即使程式當機，也會在下次啟動時還原。

5. 聯絡方式
請透過用戶端中的「聯絡我們」與我們聯繫。</translation>
    </message>
</context>
<context>
    <name>StartUp</name>
    <message>
        <source>Loading memory font error</source>
        <translation>無法載入內建字型</translation>
    </message>
    <message>
        <source>Quorvex could not claim its per-user socket (%1): %2</source>
        <translation>Quorvex 無法取得其使用者專屬通訊端（%1）：%2</translation>
    </message>
</context>
<context>
    <name>TermsOfService</name>
    <message>
        <source>Last updated July 15, 2019</source>
        <translation>最後更新：2019 年 7 月 15 日</translation>
    </message>
    <message>
        <source>Quorvex Terms Of Service</source>
        <translation>Quorvex 服務條款</translation>
    </message>
    <message>
        <source>The full text; scroll to read on</source>
        <translation>全文；捲動以繼續閱讀</translation>
    </message>
    <message>
        <source>1. The service
Quorvex gives the holder of an account access to the proxy servers of the subscription the account holds. Free accounts may use the servers marked as free; premium accounts may use every server.

2. Your account
You keep your password to yourself and tell us at once when you believe that someone else uses your account. One account may be used on all of your own devices.

3. Fair use
You do not use the service to break the law, to attack other networks or to send unsolicited mail. We may suspend an account that does.

4. Availability
We run the servers with care but cannot promise that every server is reachable at every moment. The client tells you when a server cannot be used and lets you choose another one.

5. Payment and renewal
A premium subscription runs until the date shown on the account page. Renewing it extends that date.

6. Changes
We may change these terms; the date above shows the version that applies.</source>
        <translation>1. 服務
Quorvex 讓帳戶持有人使用該帳戶訂閱所包含的代理伺服器。免費帳戶可以使用標示為免費的伺服器；進階帳戶可以使用所有伺服器。

2. 您的帳戶
請妥善保管您的密碼；如果您認為有他人在使用您的帳戶，請立即告知我們。一個帳戶可以在您自己的所有裝置上使用。

3. 合理使用
您不得利用本服務從事違法活動、攻擊其他網路或寄送垃圾郵件。對於這樣做的帳戶，我們可以暫停其使用。

4. 可用性
我們會用心維護伺服器，但無法保證每台伺服器隨時都能連上。當某台伺服器無法使用時，用戶端會告訴您，並讓您選擇其他伺服器。

5. 付款與續訂
進階訂閱的有效期至帳戶頁面上顯示的日期。續訂會延長該日期。

6. 條款變更
我們可能會修改本條款；上方的日期表示適用的版本。</translation>
    </message>
</context>
<context>
    <name>UpdaterWindow</name>
    <message>
        <source>Quorvex Update</source>
        <translation>Quorvex 更新</translation>
    </message>
    <message>
        <source>Updating Quorvex</source>
        <translation>正在更新 Quorvex</translation>
    </message>
    <message>
        <source>Downloading the new files.
Quorvex starts again when done.</source>
        <translation>正在下載新檔案。
完成後 Quorvex 將重新啟動。</translation>
    </message>
</context>
<context>
    <name>quorvex::update::CMainWnd</name>
    <message>
        <source>(%1%)</source>
        <translation>(%1%)</translation>
    </message>
</context>
</TS>
