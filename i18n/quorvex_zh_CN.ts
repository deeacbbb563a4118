<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>CMainWnd</name>
    <message>
        <source>Your desktop&apos;s proxy settings are not managed by Quorvex, so they were left as they are. Set your programs&apos; proxy to %1, or choose whole-machine mode to carry every program&apos;s traffic.</source>
        <translation>您的桌面代理设置不由 Quorvex 管理，因此保持原样。请将您的程序的代理设置为 %1，或选择整机模式以承载所有程序的流量。</translation>
    </message>
    <message>
        <source>The connection failed: the service could not be reached or gave no usable answer.</source>
        <translation>连接失败：无法访问服务，或服务未返回可用的应答。</translation>
    </message>
    <message>
        <source>Quorvex</source>
        <translation>Quorvex</translation>
    </message>
    <message>
        <source>Free Servers</source>
        <translation>免费服务器</translation>
    </message>
    <message>
        <source>The Fastest Server</source>
        <translation>最快的服务器</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>连接</translation>
    </message>
    <message>
        <source>VPN is On</source>
        <translation>VPN 已开启</translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation>断开</translation>
    </message>
    <message>
        <source>%1ms</source>
        <translation>%1 毫秒</translation>
    </message>
    <message>
        <source>Send Verification code</source>
        <translation>发送验证码</translation>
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
        <translation>VIP 账户</translation>
    </message>
    <message>
        <source>Free Account</source>
        <translation>免费账户</translation>
    </message>
    <message>
        <source>End at: %1</source>
        <translation>到期：%1</translation>
    </message>
    <message>
        <source>Copy successful</source>
        <translation>已复制</translation>
    </message>
    <message>
        <source>Sign in/Sign out</source>
        <translation>登录/退出</translation>
    </message>
    <message>
        <source>Unable to update, please check if the update program exists！</source>
        <translation>无法更新，请检查更新程序是否存在！</translation>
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
        <translation>显示主窗口</translation>
    </message>
    <message>
        <source>Exit Quorvex</source>
        <translation>退出 Quorvex</translation>
    </message>
    <message>
        <source>The server seems unreachable</source>
        <translation>服务器似乎无法访问</translation>
    </message>
    <message>
        <source>The server seems unreachable: data goes out but nothing comes back. Choose another server.</source>
        <translation>服务器似乎无法访问：数据已发出，却没有任何返回。请选择其他服务器。</translation>
    </message>
    <message>
        <source>Up %1  Down %2</source>
        <translation>上传 %1  下载 %2</translation>
    </message>
    <message>
        <source>System language</source>
        <translation>跟随系统</translation>
    </message>
    <message>
        <source>Your desktop proxy settings could not be put back, so the VPN is still on. Exit anyway and leave your desktop pointing at a proxy that will be gone?</source>
        <translation>无法恢复您的桌面代理设置，因此 VPN 仍处于开启状态。仍要退出，让桌面继续指向一个即将消失的代理吗？</translation>
    </message>
    <message>
        <source>Exit anyway</source>
        <translation>仍要退出</translation>
    </message>
    <message>
        <source>The VPN is on in %1 (pid %2): %3 server %4, %5. Switch it off?</source>
        <translation>VPN 已在 %1（pid %2）中开启：%3 服务器 %4，%5。要关闭吗？</translation>
    </message>
    <message>
        <source>Switch off</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>The other client could not be asked to switch off.</source>
        <translation>无法请求另一个客户端关闭 VPN。</translation>
    </message>
    <message>
        <source>Unable to update, the update information could not be written to the program folder！</source>
        <translation>无法更新，更新信息无法写入程序文件夹！</translation>
    </message>
    <message>
        <source>Switches the VPN off and ends Quorvex</source>
        <translation>关闭 VPN 并退出 Quorvex</translation>
    </message>
    <message>
        <source>On now: every program&apos;s traffic goes through the VPN</source>
        <translation>已开启：所有程序的流量都经过 VPN</translation>
    </message>
    <message>
        <source>Nothing leaves outside the VPN until you disconnect</source>
        <translation>在您断开连接之前，不会有流量绕过 VPN</translation>
    </message>
    <message>
        <source>Every program, UDP and DNS too (needs quorvex-netd); from the next connect</source>
        <translation>所有程序，包括 UDP 和 DNS（需要 quorvex-netd）；下次连接时生效</translation>
    </message>
    <message>
        <source>Block traffic when the tunnel is down</source>
        <translation>隧道断开时阻止流量</translation>
    </message>
    <message>
        <source>In whole-machine mode: from connect to disconnect nothing leaves the machine outside the VPN, also while the server cannot be reached</source>
        <translation>整机模式下：从连接到断开，任何流量都不会绕过 VPN 离开本机，即使服务器无法访问时也是如此</translation>
    </message>
    <message>
        <source>Keep the local network reachable</source>
        <translation>保持本地网络可访问</translation>
    </message>
    <message>
        <source>In whole-machine mode: printers, the router and other devices of your own network stay reachable directly</source>
        <translation>整机模式下：打印机、路由器和您自己网络中的其他设备仍可直接访问</translation>
    </message>
    <message>
        <source>Start at login</source>
        <translation>登录时启动</translation>
    </message>
    <message>
        <source>Quorvex starts in the tray when you log in</source>
        <translation>登录时 Quorvex 在托盘中启动</translation>
    </message>
    <message>
        <source>Connect at start</source>
        <translation>启动时连接</translation>
    </message>
    <message>
        <source>When Quorvex starts, it connects the last server in the last mode once the network is up</source>
        <translation>Quorvex 启动后，一旦网络可用，便以上次的模式连接上次的服务器</translation>
    </message>
    <message>
        <source>Start at login could not be changed: %1</source>
        <translation>无法更改登录时启动：%1</translation>
    </message>
    <message>
        <source>Waiting for the network to connect…</source>
        <translation>正在等待网络以便连接…</translation>
    </message>
    <message>
        <source>Quorvex did not connect at start: sign in first.</source>
        <translation>Quorvex 启动时未连接：请先登录。</translation>
    </message>
    <message>
        <source>Quorvex did not connect at start: the VPN is already on in %1 (pid %2).</source>
        <translation>Quorvex 启动时未连接：VPN 已在 %1（pid %2）中开启。</translation>
    </message>
    <message>
        <source>Quorvex did not connect at start: %1</source>
        <translation>Quorvex 启动时未连接：%1</translation>
    </message>
    <message>
        <source>The block could not be lifted: %1</source>
        <translation>无法解除阻止：%1</translation>
    </message>
    <message>
        <source>Let traffic out again</source>
        <translation>重新放行流量</translation>
    </message>
    <message>
        <source>Lifts the kill switch that blocks all traffic since the connect failed</source>
        <translation>解除连接失败后阻止所有流量的断网保护</translation>
    </message>
    <message>
        <source>Nothing leaves the machine: the kill switch holds until you let traffic out again</source>
        <translation>没有任何流量离开本机：断网保护一直生效，直到您重新放行流量</translation>
    </message>
</context>
<context>
    <name>CMessageBoxErrorWnd</name>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>CServerListView</name>
    <message>
        <source>Free Servers</source>
        <translation>免费服务器</translation>
    </message>
    <message>
        <source>Connects to the best free server</source>
        <translation>连接到最佳的免费服务器</translation>
    </message>
    <message>
        <source>The Fastest Server</source>
        <translation>最快的服务器</translation>
    </message>
    <message>
        <source>Connects to the fastest server</source>
        <translation>连接到最快的服务器</translation>
    </message>
    <message>
        <source>Fold %1</source>
        <translation>折叠 %1</translation>
    </message>
    <message>
        <source>Shows or hides the entries of %1</source>
        <translation>显示或隐藏 %1 的条目</translation>
    </message>
    <message>
        <source>Shows or hides the servers of %1</source>
        <translation>显示或隐藏 %1 的服务器</translation>
    </message>
    <message>
        <source>Connects to this server</source>
        <translation>连接到此服务器</translation>
    </message>
    <message>
        <source>Shows or hides the countries of %1</source>
        <translation>显示或隐藏 %1 的国家</translation>
    </message>
</context>
<context>
    <name>CoreTexts</name>
    <message>
        <source>The selected node is not available,please re-select</source>
        <translation>所选节点不可用，请重新选择</translation>
    </message>
    <message>
        <source>VPN is Off</source>
        <translation>VPN 已关闭</translation>
    </message>
    <message>
        <source>Check the network, please open it again!</source>
        <translation>请检查网络，然后重新打开！</translation>
    </message>
    <message>
        <source>Check the network and re-login!</source>
        <translation>请检查网络并重新登录！</translation>
    </message>
    <message>
        <source>Check the network and re-register!</source>
        <translation>请检查网络并重新注册！</translation>
    </message>
    <message>
        <source>Check the network and resend!</source>
        <translation>请检查网络并重新发送！</translation>
    </message>
    <message>
        <source>The local HTTP proxy could not be started.</source>
        <translation>无法启动本地 HTTP 代理。</translation>
    </message>
    <message>
        <source>Your desktop proxy settings could not be read and saved, so they were left as they are and the VPN was not switched on.</source>
        <translation>无法读取并保存您的桌面代理设置，因此设置保持不变，VPN 未开启。</translation>
    </message>
    <message>
        <source>Your desktop proxy settings could not be changed, so the VPN was not switched on.</source>
        <translation>无法更改您的桌面代理设置，因此 VPN 未开启。</translation>
    </message>
    <message>
        <source>Your desktop proxy settings could not be put back. The VPN stays on, so that your desktop does not point at a closed proxy; try again.</source>
        <translation>无法恢复您的桌面代理设置。VPN 保持开启，以免桌面指向已关闭的代理；请重试。</translation>
    </message>
    <message>
        <source>The desktop proxy could not be switched to the chosen mode.</source>
        <translation>无法将桌面代理切换到所选模式。</translation>
    </message>
    <message>
        <source>Another Quorvex client of this installation is switching the VPN or holds it on.</source>
        <translation>此安装中的另一个 Quorvex 客户端正在切换 VPN 或正在使用它。</translation>
    </message>
    <message>
        <source>The local SOCKS service could not be started.</source>
        <translation>无法启动本地 SOCKS 服务。</translation>
    </message>
    <message>
        <source>A VMess core started earlier could not be ended.</source>
        <translation>无法结束先前启动的 VMess 核心。</translation>
    </message>
    <message>
        <source>The VMess core refused the server&apos;s settings.</source>
        <translation>VMess 核心拒绝了服务器的设置。</translation>
    </message>
    <message>
        <source>Global Mode (all traffic)</source>
        <translation>全局模式（所有流量）</translation>
    </message>
    <message>
        <source>PAC mode (bak.pac decides)</source>
        <translation>PAC 模式（由 bak.pac 决定）</translation>
    </message>
    <message>
        <source>The tunnel engine (liblinks.so) could not be loaded from %1.</source>
        <translation>无法从 %1 加载隧道引擎（liblinks.so）。</translation>
    </message>
    <message>
        <source>The VMess core&apos;s configuration could not be written to %1.</source>
        <translation>无法将 VMess 核心的配置写入 %1。</translation>
    </message>
    <message>
        <source>The VMess core (%1) is missing.</source>
        <translation>缺少 VMess 核心（%1）。</translation>
    </message>
    <message>
        <source>The VMess core (%1) could not be started.</source>
        <translation>无法启动 VMess 核心（%1）。</translation>
    </message>
    <message>
        <source>The VMess core&apos;s record (%1) could not be written.</source>
        <translation>无法写入 VMess 核心的记录（%1）。</translation>
    </message>
    <message>
        <source>Port %1, which the VMess core needs, is in use by %2. Close it and connect again.</source>
        <translation>VMess 核心需要的端口 %1 正被 %2 占用。请关闭它后重新连接。</translation>
    </message>
    <message>
        <source>Port %1, which the VMess core needs, is in use by %2.</source>
        <translation>VMess 核心需要的端口 %1 正被 %2 占用。</translation>
    </message>
    <message>
        <source>The VMess core did not open its port %1 in time.</source>
        <translation>VMess 核心未能及时打开端口 %1。</translation>
    </message>
    <message>
        <source>Whole-machine mode needs a Shadowsocks server: UDP and DNS are carried through the Shadowsocks engine&apos;s UDP gateway, which a VMess server does not offer. Connect to this server in Global or PAC mode.</source>
        <translation>整机模式需要 Shadowsocks 服务器：UDP 和 DNS 通过 Shadowsocks 引擎的 UDP 网关传输，而 VMess 服务器不提供该网关。请以全局模式或 PAC 模式连接此服务器。</translation>
    </message>
    <message>
        <source>Whole-machine mode (every program)</source>
        <translation>整机模式（所有程序）</translation>
    </message>
    <message>
        <source>Whole-machine mode could not listen for the machine&apos;s connections: %1</source>
        <translation>整机模式无法监听本机的连接：%1</translation>
    </message>
    <message>
        <source>Whole-machine mode could not be switched on: %1</source>
        <translation>无法开启整机模式：%1</translation>
    </message>
    <message>
        <source>Whole-machine mode could not carry UDP through the engine: %1</source>
        <translation>整机模式无法通过引擎传输 UDP：%1</translation>
    </message>
    <message>
        <source>Whole-machine mode needs the server&apos;s IPv4 address; &quot;%1&quot; is none.</source>
        <translation>整机模式需要服务器的 IPv4 地址；“%1”不是。</translation>
    </message>
    <message>
        <source>A new version of Quorvex is available. Install it with your package manager (for example: sudo apt update &amp;&amp; sudo apt upgrade).</source>
        <translation>Quorvex 有新版本可用。请用软件包管理器安装（例如：sudo apt update &amp;&amp; sudo apt upgrade）。</translation>
    </message>
    <message>
        <source>The tunnel&apos;s lock file could not be created in %1.</source>
        <translation>无法在 %1 中创建隧道锁文件。</translation>
    </message>
</context>
<context>
    <name>LoadWindow</name>
    <message>
        <source>Loading</source>
        <translation>加载中</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Menu</source>
        <translation>菜单</translation>
    </message>
    <message>
        <source>Opens the side menu</source>
        <translation>打开侧边菜单</translation>
    </message>
    <message>
        <source>Go Premium</source>
        <translation>升级高级版</translation>
    </message>
    <message>
        <source>Opens the purchase page in the web browser</source>
        <translation>在浏览器中打开购买页面</translation>
    </message>
    <message>
        <source>Minimise</source>
        <translation>最小化</translation>
    </message>
    <message>
        <source>Minimises the window</source>
        <translation>最小化窗口</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Hides the window; Quorvex keeps running in the tray</source>
        <translation>隐藏窗口；Quorvex 在托盘中继续运行</translation>
    </message>
    <message>
        <source>VPN is Off</source>
        <translation>VPN 已关闭</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>连接</translation>
    </message>
    <message>
        <source>Switches the VPN on or off</source>
        <translation>开启或关闭 VPN</translation>
    </message>
    <message>
        <source>Select Location</source>
        <translation>选择位置</translation>
    </message>
    <message>
        <source>Shows the server list to choose where to connect</source>
        <translation>显示服务器列表以选择连接位置</translation>
    </message>
    <message>
        <source>The server seems unreachable: data goes out but nothing comes back.</source>
        <translation>服务器似乎无法访问：只有发出，没有返回。</translation>
    </message>
    <message>
        <source>Choose another server</source>
        <translation>选择其他服务器</translation>
    </message>
    <message>
        <source>Shows the server list</source>
        <translation>显示服务器列表</translation>
    </message>
    <message>
        <source>Notice</source>
        <translation>通知</translation>
    </message>
    <message>
        <source>Opens the notice in the web browser</source>
        <translation>在浏览器中打开通知</translation>
    </message>
    <message>
        <source>Advert</source>
        <translation>广告</translation>
    </message>
    <message>
        <source>Opens the offer in the web browser</source>
        <translation>在浏览器中打开优惠</translation>
    </message>
    <message>
        <source>Close advert</source>
        <translation>关闭广告</translation>
    </message>
    <message>
        <source>Hides the advert strip</source>
        <translation>隐藏广告栏</translation>
    </message>
    <message>
        <source>Closes this page and returns to the main view</source>
        <translation>关闭此页并返回主界面</translation>
    </message>
    <message>
        <source>Account picture</source>
        <translation>账户头像</translation>
    </message>
    <message>
        <source>Opens the account page</source>
        <translation>打开账户页面</translation>
    </message>
    <message>
        <source>Sign in/Sign out</source>
        <translation>登录/退出</translation>
    </message>
    <message>
        <source>Signs in, or opens the account page when signed in</source>
        <translation>登录；已登录时打开账户页面</translation>
    </message>
    <message>
        <source>Free account</source>
        <translation>免费账户</translation>
    </message>
    <message>
        <source>The kind of the account; opens the account page</source>
        <translation>账户类型；打开账户页面</translation>
    </message>
    <message>
        <source>Account</source>
        <translation>账户</translation>
    </message>
    <message>
        <source>Account details</source>
        <translation>账户详情</translation>
    </message>
    <message>
        <source>Global Mode</source>
        <translation>全局模式</translation>
    </message>
    <message>
        <source>All network links via VPN</source>
        <translation>所有网络连接都经过 VPN</translation>
    </message>
    <message>
        <source>On: all network links go through the VPN; off: the PAC list decides</source>
        <translation>开启：所有网络连接都经过 VPN；关闭：由 PAC 列表决定</translation>
    </message>
    <message>
        <source>Help Center</source>
        <translation>帮助中心</translation>
    </message>
    <message>
        <source>Opens the help pages</source>
        <translation>打开帮助页面</translation>
    </message>
    <message>
        <source>Live Chat</source>
        <translation>在线客服</translation>
    </message>
    <message>
        <source>Opens the support chat</source>
        <translation>打开客服聊天</translation>
    </message>
    <message>
        <source>Terms of Service</source>
        <translation>服务条款</translation>
    </message>
    <message>
        <source>Shows the terms of service</source>
        <translation>显示服务条款</translation>
    </message>
    <message>
        <source>Share Quorvex</source>
        <translation>分享 Quorvex</translation>
    </message>
    <message>
        <source>Shows the invitation text of the account</source>
        <translation>显示账户的邀请文字</translation>
    </message>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>Shows the version of Quorvex</source>
        <translation>显示 Quorvex 的版本</translation>
    </message>
    <message>
        <source>Your Subscription</source>
        <translation>您的订阅</translation>
    </message>
    <message>
        <source>For all devices</source>
        <translation>适用于所有设备</translation>
    </message>
    <message>
        <source>Renew</source>
        <translation>续费</translation>
    </message>
    <message>
        <source>Opens the purchase page to renew</source>
        <translation>打开购买页面续费</translation>
    </message>
    <message>
        <source>Invite friends to sign up and try Quorvex for free.</source>
        <translation>邀请好友注册，免费试用 Quorvex。</translation>
    </message>
    <message>
        <source>Enter url</source>
        <translation>邀请链接</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>复制</translation>
    </message>
    <message>
        <source>Copies the invitation text to the clipboard</source>
        <translation>将邀请文字复制到剪贴板</translation>
    </message>
    <message>
        <source>Sign Out</source>
        <translation>退出登录</translation>
    </message>
    <message>
        <source>Signs out and forgets the saved account</source>
        <translation>退出登录并清除保存的账户</translation>
    </message>
    <message>
        <source>Ping test</source>
        <translation>延迟测试</translation>
    </message>
    <message>
        <source>Measures the latency of every server</source>
        <translation>测量每台服务器的延迟</translation>
    </message>
    <message>
        <source>SELECT LOCATION</source>
        <translation>选择位置</translation>
    </message>
    <message>
        <source>Search for country or city</source>
        <translation>搜索国家或城市</translation>
    </message>
    <message>
        <source>Lists the servers whose name contains the text</source>
        <translation>列出名称包含该文字的服务器</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Ends the search and returns to the server tabs</source>
        <translation>结束搜索并返回服务器标签页</translation>
    </message>
    <message>
        <source>Recommend</source>
        <translation>推荐</translation>
    </message>
    <message>
        <source>Shows the recommended servers</source>
        <translation>显示推荐的服务器</translation>
    </message>
    <message>
        <source>All</source>
        <translation>全部</translation>
    </message>
    <message>
        <source>Shows every server by region</source>
        <translation>按地区显示所有服务器</translation>
    </message>
    <message>
        <source>Streaming</source>
        <translation>流媒体</translation>
    </message>
    <message>
        <source>Shows the servers for video streaming</source>
        <translation>显示用于视频流媒体的服务器</translation>
    </message>
    <message>
        <source>Run ping test?</source>
        <translation>运行延迟测试？</translation>
    </message>
    <message>
        <source>Run ping test, detect the fastest server node in your area.</source>
        <translation>运行延迟测试，找出您所在地区最快的服务器节点。</translation>
    </message>
    <message>
        <source>Closes this page</source>
        <translation>关闭此页</translation>
    </message>
    <message>
        <source>Run Test</source>
        <translation>开始测试</translation>
    </message>
    <message>
        <source>Connection Failed</source>
        <translation>连接失败</translation>
    </message>
    <message>
        <source>Check that your network works.</source>
        <translation>请检查您的网络是否正常。</translation>
    </message>
    <message>
        <source>Choose another server.</source>
        <translation>请选择其他服务器。</translation>
    </message>
    <message>
        <source>Try again in a moment.</source>
        <translation>请稍后重试。</translation>
    </message>
    <message>
        <source>Contact us if it keeps failing.</source>
        <translation>如果仍然失败，请联系我们。</translation>
    </message>
    <message>
        <source>Contact Us</source>
        <translation>联系我们</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>返回</translation>
    </message>
    <message>
        <source>Returns to the main view</source>
        <translation>返回主界面</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>重试</translation>
    </message>
    <message>
        <source>Connects again</source>
        <translation>重新连接</translation>
    </message>
    <message>
        <source>Sign In</source>
        <translation>登录</translation>
    </message>
    <message>
        <source>Shows the sign-in form</source>
        <translation>显示登录表单</translation>
    </message>
    <message>
        <source>Sign Up</source>
        <translation>注册</translation>
    </message>
    <message>
        <source>Shows the sign-up form</source>
        <translation>显示注册表单</translation>
    </message>
    <message>
        <source>Forgot password</source>
        <translation>忘记密码</translation>
    </message>
    <message>
        <source>The form that resets a forgotten password</source>
        <translation>重置忘记的密码的表单</translation>
    </message>
    <message>
        <source>Closes the sign-in page</source>
        <translation>关闭登录页面</translation>
    </message>
    <message>
        <source>Your Email</source>
        <translation>您的邮箱</translation>
    </message>
    <message>
        <source>Type the e-mail address of the account</source>
        <translation>输入账户的邮箱地址</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>密码</translation>
    </message>
    <message>
        <source>Type the password; it is not shown</source>
        <translation>输入密码；密码不会显示</translation>
    </message>
    <message>
        <source>Forgot?</source>
        <translation>忘记密码？</translation>
    </message>
    <message>
        <source>Resets a forgotten password with a code sent by e-mail</source>
        <translation>用邮件发送的验证码重置忘记的密码</translation>
    </message>
    <message>
        <source>Signs in</source>
        <translation>登录</translation>
    </message>
    <message>
        <source>Create a Quorvex Account</source>
        <translation>创建 Quorvex 账户</translation>
    </message>
    <message>
        <source>Create Account</source>
        <translation>创建账户</translation>
    </message>
    <message>
        <source>Creates the account and signs in</source>
        <translation>创建账户并登录</translation>
    </message>
    <message>
        <source>Already have an account Sign in</source>
        <translation>已有账户？登录</translation>
    </message>
    <message>
        <source>Please enter your email</source>
        <translation>请输入您的邮箱</translation>
    </message>
    <message>
        <source>Verification Code</source>
        <translation>验证码</translation>
    </message>
    <message>
        <source>Type the code that was sent by e-mail</source>
        <translation>输入邮件中收到的验证码</translation>
    </message>
    <message>
        <source>Send Verification code</source>
        <translation>发送验证码</translation>
    </message>
    <message>
        <source>Sends a verification code to the e-mail address</source>
        <translation>向邮箱地址发送验证码</translation>
    </message>
    <message>
        <source>Type the new password</source>
        <translation>输入新密码</translation>
    </message>
    <message>
        <source>Submit</source>
        <translation>提交</translation>
    </message>
    <message>
        <source>Sets the new password with the code</source>
        <translation>用验证码设置新密码</translation>
    </message>
    <message>
        <source>Remember your password?Sign In</source>
        <translation>想起密码了？登录</translation>
    </message>
    <message>
        <source>By clicking Sign In,you agree to our </source>
        <translation>点击“登录”即表示您同意我们的</translation>
    </message>
    <message>
        <source>Privacy Policy</source>
        <translation>隐私政策</translation>
    </message>
    <message>
        <source>Shows the privacy policy</source>
        <translation>显示隐私政策</translation>
    </message>
    <message>
        <source>and</source>
        <translation>和</translation>
    </message>
    <message>
        <source>Upgrade the latest version for a more secure and stable web service.Upgrade the latest version</source>
        <translation>升级到最新版本，享受更安全、更稳定的网络服务。升级到最新版本</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Quorvex Terms Of Service</source>
        <translation>Quorvex 服务条款</translation>
    </message>
    <message>
        <source>Quorvex Privacy Policy</source>
        <translation>Quorvex 隐私政策</translation>
    </message>
    <message>
        <source>Quorvex</source>
        <translation>Quorvex</translation>
    </message>
    <message>
        <source>Privacy Fast Safety</source>
        <translation>隐私 快速 安全</translation>
    </message>
    <message>
        <source>Update?</source>
        <translation>要更新吗？</translation>
    </message>
    <message>
        <source>Upgrade the latest version for a more secure and stable service.</source>
        <translation>升级到最新版本，享受更安全、更稳定的服务。</translation>
    </message>
    <message>
        <source>Keeps this version for now</source>
        <translation>暂时保留当前版本</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>更新</translation>
    </message>
    <message>
        <source>Installs the latest version and restarts Quorvex</source>
        <translation>安装最新版本并重新启动 Quorvex</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>语言</translation>
    </message>
    <message>
        <source>Chooses the language of Quorvex; the choice is kept</source>
        <translation>选择 Quorvex 的语言；选择会被保存</translation>
    </message>
    <message>
        <source>Privacy Policy</source>
        <comment>after: By clicking Sign In, you agree to our</comment>
        <translation>隐私政策</translation>
    </message>
    <message>
        <source>Terms of Service</source>
        <comment>after: By clicking Sign In, you agree to our ... and</comment>
        <translation>服务条款</translation>
    </message>
    <message>
        <source>Whole-machine mode</source>
        <translation>整机模式</translation>
    </message>
    <message>
        <source>Every program, UDP and DNS too (needs quorvex-netd); from the next connect</source>
        <translation>所有程序，包括 UDP 和 DNS（需要 quorvex-netd）；下次连接时生效</translation>
    </message>
    <message>
        <source>On: every program&apos;s traffic goes through the VPN, the desktop proxy is left as it is; takes effect at the next connect</source>
        <translation>开启：所有程序的流量都经过 VPN，桌面代理保持不变；下次连接时生效</translation>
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
        <translation>关闭</translation>
    </message>
    <message>
        <source>Closes this message without confirming it</source>
        <translation>关闭此消息而不确认</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>消息</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Confirms this message and closes it</source>
        <translation>确认此消息并关闭</translation>
    </message>
</context>
<context>
    <name>PingPrompt</name>
    <message>
        <source>PING</source>
        <translation>延迟测试</translation>
    </message>
    <message>
        <source>Run ping test?</source>
        <translation>运行延迟测试？</translation>
    </message>
    <message>
        <source>Run ping test, detect the fastest server node in your area.</source>
        <translation>运行延迟测试，找出您所在地区最快的服务器节点。</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Closes the prompt; no test runs</source>
        <translation>关闭提示；不进行测试</translation>
    </message>
    <message>
        <source>Run Test</source>
        <translation>开始测试</translation>
    </message>
    <message>
        <source>Measures the latency of every server and shows the list</source>
        <translation>测量每台服务器的延迟并显示列表</translation>
    </message>
</context>
<context>
    <name>PrivacyPolicy</name>
    <message>
        <source>Last updated July 15, 2019</source>
        <translation>最后更新：2019 年 7 月 15 日</translation>
    </message>
    <message>
        <source>Quorvex Privacy Policy</source>
        <translation>Quorvex 隐私政策</translation>
    </message>
    <message>
        <source>The full text; scroll to read on</source>
        <translation>全文；滚动以继续阅读</translation>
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
        <translation>1. 我们保存的信息
您账户的邮箱地址、订阅的到期时间，以及一个防止账户被陌生人共用的设备标识。

2. 我们不保存的信息
我们不记录您访问的网站，也不记录经过我们服务器的流量内容。

3. 在您的电脑上
客户端把已登录的账户保存在程序旁的一个只有您能读取的文件中；在有桌面密钥环时，密码保存在密钥环中。退出登录会删除两者。

4. 您的代理设置
VPN 开启时，客户端会把桌面代理设置指向隧道，关闭时恢复您原来的设置；即使程序崩溃，也会在下次启动时恢复。

5. 联系方式
请通过客户端中的“联系我们”给我们留言。</translation>
    </message>
</context>
<context>
    <name>StartUp</name>
    <message>
        <source>Loading memory font error</source>
        <translation>无法加载内置字体</translation>
    </message>
    <message>
        <source>Quorvex could not claim its per-user socket (%1): %2</source>
        <translation>Quorvex 无法占用其用户专属套接字（%1）：%2</translation>
    </message>
</context>
<context>
    <name>TermsOfService</name>
    <message>
        <source>Last updated July 15, 2019</source>
        <translation>最后更新：2019 年 7 月 15 日</translation>
    </message>
    <message>
        <source>Quorvex Terms Of Service</source>
        <translation>Quorvex 服务条款</translation>
    </message>
    <message>
        <source>The full text; scroll to read on</source>
        <translation>全文；滚动以继续阅读</translation>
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
        <translation>1. 服务
Quorvex 让账户持有人使用该账户订阅所包含的代理服务器。免费账户可以使用标记为免费的服务器；高级账户可以使用所有服务器。

2. 您的账户
请妥善保管您的密码；如果您认为有他人在使用您的账户，请立即告知我们。一个账户可以在您自己的所有设备上使用。

3. 合理使用
您不得利用本服务从事违法活动、攻击其他网络或发送垃圾邮件。对于这样做的账户，我们可以暂停其使用。

4. 可用性
我们会用心维护服务器，但无法保证每台服务器随时都可访问。当某台服务器无法使用时，客户端会告诉您，并让您选择其他服务器。

5. 付款与续费
高级订阅的有效期至账户页面上显示的日期。续费会延长该日期。

6. 条款变更
我们可能会修改本条款；上方的日期表示适用的版本。</translation>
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
        <translation>正在下载新文件。
完成后 Quorvex 将重新启动。</translation>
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
