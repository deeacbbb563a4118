<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fa_IR">
<context>
    <name>CMainWnd</name>
    <message>
        <source>Your desktop&apos;s proxy settings are not managed by Quorvex, so they were left as they are. Set your programs&apos; proxy to %1, or choose whole-machine mode to carry every program&apos;s traffic.</source>
        <translation>تنظیمات پراکسی میزکار شما توسط Quorvex مدیریت نمی‌شود، بنابراین همان‌طور که بودند باقی ماندند. پراکسی برنامه‌های خود را روی %1 تنظیم کنید، یا حالت کل دستگاه را برگزینید تا ترافیک همهٔ برنامه‌ها از تونل بگذرد.</translation>
    </message>
    <message>
        <source>The connection failed: the service could not be reached or gave no usable answer.</source>
        <translation>اتصال ناموفق بود: سرویس در دسترس نبود یا پاسخ قابل استفاده‌ای نداد.</translation>
    </message>
    <message>
        <source>Quorvex</source>
        <translation>Quorvex</translation>
    </message>
    <message>
        <source>Free Servers</source>
        <translation>سرورهای رایگان</translation>
    </message>
    <message>
        <source>The Fastest Server</source>
        <translation>سریع‌ترین سرور</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>اتصال</translation>
    </message>
    <message>
        <source>VPN is On</source>
        <translation>VPN روشن است</translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation>قطع اتصال</translation>
    </message>
    <message>
        <source>%1ms</source>
        <translation>%1 میلی‌ثانیه</translation>
    </message>
    <message>
        <source>Send Verification code</source>
        <translation>ارسال کد تأیید</translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation>%1 ثانیه</translation>
    </message>
    <message>
        <source>%1s</source>
        <translation>%1 ثانیه</translation>
    </message>
    <message>
        <source>VIP Account</source>
        <translation>حساب VIP</translation>
    </message>
    <message>
        <source>Free Account</source>
        <translation>حساب رایگان</translation>
    </message>
    <message>
        <source>End at: %1</source>
        <translation>پایان: %1</translation>
    </message>
    <message>
        <source>Copy successful</source>
        <translation>کپی شد</translation>
    </message>
    <message>
        <source>Sign in/Sign out</source>
        <translation>ورود/خروج</translation>
    </message>
    <message>
        <source>Unable to update, please check if the update program exists！</source>
        <translation>به‌روزرسانی ممکن نیست؛ بررسی کنید که برنامهٔ به‌روزرسانی وجود داشته باشد!</translation>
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
        <translation>نمایش پنجرهٔ اصلی</translation>
    </message>
    <message>
        <source>Exit Quorvex</source>
        <translation>خروج از Quorvex</translation>
    </message>
    <message>
        <source>The server seems unreachable</source>
        <translation>سرور ظاهراً در دسترس نیست</translation>
    </message>
    <message>
        <source>The server seems unreachable: data goes out but nothing comes back. Choose another server.</source>
        <translation>سرور ظاهراً در دسترس نیست: داده ارسال می‌شود اما چیزی برنمی‌گردد. سرور دیگری انتخاب کنید.</translation>
    </message>
    <message>
        <source>Up %1  Down %2</source>
        <translation>ارسال %1  دریافت %2</translation>
    </message>
    <message>
        <source>System language</source>
        <translation>زبان سیستم</translation>
    </message>
    <message>
        <source>Your desktop proxy settings could not be put back, so the VPN is still on. Exit anyway and leave your desktop pointing at a proxy that will be gone?</source>
        <translation>تنظیمات پراکسی میزکار شما برگردانده نشد، پس VPN هنوز روشن است. با این حال خارج می‌شوید و میزکار را رو به پراکسی‌ای که از بین می‌رود رها می‌کنید؟</translation>
    </message>
    <message>
        <source>Exit anyway</source>
        <translation>خروج در هر حال</translation>
    </message>
    <message>
        <source>The VPN is on in %1 (pid %2): %3 server %4, %5. Switch it off?</source>
        <translation>VPN در %1 (pid %2) روشن است: سرور %3 %4، %5. خاموش شود؟</translation>
    </message>
    <message>
        <source>Switch off</source>
        <translation>خاموش کردن</translation>
    </message>
    <message>
        <source>The other client could not be asked to switch off.</source>
        <translation>نتوانستیم از برنامهٔ دیگر بخواهیم VPN را خاموش کند.</translation>
    </message>
    <message>
        <source>Unable to update, the update information could not be written to the program folder！</source>
        <translation>به‌روزرسانی ممکن نیست؛ اطلاعات به‌روزرسانی در پوشهٔ برنامه نوشته نشد!</translation>
    </message>
    <message>
        <source>Switches the VPN off and ends Quorvex</source>
        <translation>VPN را خاموش می‌کند و Quorvex را می‌بندد</translation>
    </message>
    <message>
        <source>On now: every program&apos;s traffic goes through the VPN</source>
        <translation>اکنون روشن: ترافیک همهٔ برنامه‌ها از VPN می‌گذرد</translation>
    </message>
    <message>
        <source>Nothing leaves outside the VPN until you disconnect</source>
        <translation>تا وقتی اتصال را قطع نکنید، هیچ ترافیکی بیرون از VPN خارج نمی‌شود</translation>
    </message>
    <message>
        <source>Every program, UDP and DNS too (needs quorvex-netd); from the next connect</source>
        <translation>همهٔ برنامه‌ها، UDP و DNS هم (به quorvex-netd نیاز دارد)؛ از اتصال بعدی</translation>
    </message>
    <message>
        <source>Block traffic when the tunnel is down</source>
        <translation>مسدود کردن ترافیک وقتی تونل قطع است</translation>
    </message>
    <message>
        <source>In whole-machine mode: from connect to disconnect nothing leaves the machine outside the VPN, also while the server cannot be reached</source>
        <translation>در حالت کل دستگاه: از اتصال تا قطع اتصال هیچ چیز بیرون از VPN از دستگاه خارج نمی‌شود، حتی وقتی سرور در دسترس نیست</translation>
    </message>
    <message>
        <source>Keep the local network reachable</source>
        <translation>شبکهٔ محلی در دسترس بماند</translation>
    </message>
    <message>
        <source>In whole-machine mode: printers, the router and other devices of your own network stay reachable directly</source>
        <translation>در حالت کل دستگاه: چاپگرها، روتر و دیگر دستگاه‌های شبکهٔ خودتان مستقیماً در دسترس می‌مانند</translation>
    </message>
    <message>
        <source>Start at login</source>
        <translation>اجرا هنگام ورود</translation>
    </message>
    <message>
        <source>Quorvex starts in the tray when you log in</source>
        <translation>Quorvex هنگام ورود شما در سینی سیستم اجرا می‌شود</translation>
    </message>
    <message>
        <source>Connect at start</source>
        <translation>اتصال هنگام شروع</translation>
    </message>
    <message>
        <source>When Quorvex starts, it connects the last server in the last mode once the network is up</source>
        <translation>وقتی Quorvex اجرا می‌شود، به محض برقراری شبکه به آخرین سرور با آخرین حالت وصل می‌شود</translation>
    </message>
    <message>
        <source>Start at login could not be changed: %1</source>
        <translation>اجرا هنگام ورود تغییر نکرد: %1</translation>
    </message>
    <message>
        <source>Waiting for the network to connect…</source>
        <translation>در انتظار شبکه برای اتصال…</translation>
    </message>
    <message>
        <source>Quorvex did not connect at start: sign in first.</source>
        <translation>Quorvex هنگام شروع وصل نشد: ابتدا وارد شوید.</translation>
    </message>
    <message>
        <source>Quorvex did not connect at start: the VPN is already on in %1 (pid %2).</source>
        <translation>Quorvex هنگام شروع وصل نشد: VPN از قبل در %1 (pid %2) روشن است.</translation>
    </message>
    <message>
        <source>Quorvex did not connect at start: %1</source>
        <translation>Quorvex هنگام شروع وصل نشد: %1</translation>
    </message>
    <message>
        <source>The block could not be lifted: %1</source>
        <translation>مسدودسازی برداشته نشد: %1</translation>
    </message>
    <message>
        <source>Let traffic out again</source>
        <translation>دوباره اجازهٔ عبور ترافیک</translation>
    </message>
    <message>
        <source>Lifts the kill switch that blocks all traffic since the connect failed</source>
        <translation>کلید قطع اضطراری را که از زمان شکست اتصال همهٔ ترافیک را مسدود کرده است برمی‌دارد</translation>
    </message>
    <message>
        <source>Nothing leaves the machine: the kill switch holds until you let traffic out again</source>
        <translation>هیچ چیز از دستگاه خارج نمی‌شود: کلید قطع اضطراری برقرار است تا دوباره اجازهٔ عبور ترافیک بدهید</translation>
    </message>
</context>
<context>
    <name>CMessageBoxErrorWnd</name>
    <message>
        <source>OK</source>
        <translation>تأیید</translation>
    </message>
</context>
<context>
    <name>CServerListView</name>
    <message>
        <source>Free Servers</source>
        <translation>سرورهای رایگان</translation>
    </message>
    <message>
        <source>Connects to the best free server</source>
        <translation>به بهترین سرور رایگان وصل می‌شود</translation>
    </message>
    <message>
        <source>The Fastest Server</source>
        <translation>سریع‌ترین سرور</translation>
    </message>
    <message>
        <source>Connects to the fastest server</source>
        <translation>به سریع‌ترین سرور وصل می‌شود</translation>
    </message>
    <message>
        <source>Fold %1</source>
        <translation>جمع کردن %1</translation>
    </message>
    <message>
        <source>Shows or hides the entries of %1</source>
        <translation>موارد %1 را نشان می‌دهد یا پنهان می‌کند</translation>
    </message>
    <message>
        <source>Shows or hides the servers of %1</source>
        <translation>سرورهای %1 را نشان می‌دهد یا پنهان می‌کند</translation>
    </message>
    <message>
        <source>Connects to this server</source>
        <translation>به این سرور وصل می‌شود</translation>
    </message>
    <message>
        <source>Shows or hides the countries of %1</source>
        <translation>کشورهای %1 را نشان می‌دهد یا پنهان می‌کند</translation>
    </message>
</context>
<context>
    <name>CoreTexts</name>
    <message>
        <source>The selected node is not available,please re-select</source>
        <translation>گره انتخاب‌شده در دسترس نیست، لطفاً دوباره انتخاب کنید</translation>
    </message>
    <message>
        <source>VPN is Off</source>
        <translation>VPN خاموش است</translation>
    </message>
    <message>
        <source>Check the network, please open it again!</source>
        <translation>شبکه را بررسی کنید و دوباره باز کنید!</translation>
    </message>
    <message>
        <source>Check the network and re-login!</source>
        <translation>شبکه را بررسی کنید و دوباره وارد شوید!</translation>
    </message>
    <message>
        <source>Check the network and re-register!</source>
        <translation>شبکه را بررسی کنید و دوباره ثبت‌نام کنید!</translation>
    </message>
    <message>
        <source>Check the network and resend!</source>
        <translation>شبکه را بررسی کنید و دوباره ارسال کنید!</translation>
    </message>
    <message>
        <source>The local HTTP proxy could not be started.</source>
        <translation>پراکسی HTTP محلی راه‌اندازی نشد.</translation>
    </message>
    <message>
        <source>Your desktop proxy settings could not be read and saved, so they were left as they are and the VPN was not switched on.</source>
        <translation>تنظیمات پراکسی میزکار شما خوانده و ذخیره نشد؛ پس دست‌نخورده ماند و VPN روشن نشد.</translation>
    </message>
    <message>
        <source>Your desktop proxy settings could not be changed, so the VPN was not switched on.</source>
        <translation>تنظیمات پراکسی میزکار شما تغییر نکرد، پس VPN روشن نشد.</translation>
    </message>
    <message>
        <source>Your desktop proxy settings could not be put back. The VPN stays on, so that your desktop does not point at a closed proxy; try again.</source>
        <translation>تنظیمات پراکسی میزکار شما برگردانده نشد. VPN روشن می‌ماند تا میزکار رو به پراکسی بسته نباشد؛ دوباره امتحان کنید.</translation>
    </message>
    <message>
        <source>The desktop proxy could not be switched to the chosen mode.</source>
        <translation>پراکسی میزکار به حالت انتخاب‌شده تغییر نکرد.</translation>
    </message>
    <message>
        <source>Another Quorvex client of this installation is switching the VPN or holds it on.</source>
        <translation>برنامهٔ Quorvex دیگری از همین نصب در حال تغییر VPN است یا آن را روشن نگه داشته است.</translation>
    </message>
    <message>
        <source>The local SOCKS service could not be started.</source>
        <translation>سرویس SOCKS محلی راه‌اندازی نشد.</translation>
    </message>
    <message>
        <source>A VMess core started earlier could not be ended.</source>
        <translation>هستهٔ VMess که پیش‌تر اجرا شده بود بسته نشد.</translation>
    </message>
    <message>
        <source>The VMess core refused the server&apos;s settings.</source>
        <translation>هستهٔ VMess تنظیمات سرور را نپذیرفت.</translation>
    </message>
    <message>
        <source>Global Mode (all traffic)</source>
        <translation>حالت سراسری (همهٔ ترافیک)</translation>
    </message>
    <message>
        <source>PAC mode (bak.pac decides)</source>
        <translation>حالت PAC (بر اساس bak.pac)</translation>
    </message>
    <message>
        <source>The tunnel engine (liblinks.so) could not be loaded from %1.</source>
        <translation>موتور تونل (liblinks.so) از %1 بارگذاری نشد.</translation>
    </message>
    <message>
        <source>The VMess core&apos;s configuration could not be written to %1.</source>
        <translation>پیکربندی هستهٔ VMess در %1 نوشته نشد.</translation>
    </message>
    <message>
        <source>The VMess core (%1) is missing.</source>
        <translation>هستهٔ VMess (%1) پیدا نشد.</translation>
    </message>
    <message>
        <source>The VMess core (%1) could not be started.</source>
        <translation>هستهٔ VMess (%1) اجرا نشد.</translation>
    </message>
    <message>
        <source>The VMess core&apos;s record (%1) could not be written.</source>
        <translation>سابقهٔ هستهٔ VMess (%1) نوشته نشد.</translation>
    </message>
    <message>
        <source>Port %1, which the VMess core needs, is in use by %2. Close it and connect again.</source>
        <translation>درگاه %1 که هستهٔ VMess به آن نیاز دارد در اختیار %2 است. آن را ببندید و دوباره وصل شوید.</translation>
    </message>
    <message>
        <source>Port %1, which the VMess core needs, is in use by %2.</source>
        <translation>درگاه %1 که هستهٔ VMess به آن نیاز دارد در اختیار %2 است.</translation>
    </message>
    <message>
        <source>The VMess core did not open its port %1 in time.</source>
        <translation>هستهٔ VMess درگاه %1 را به‌موقع باز نکرد.</translation>
    </message>
    <message>
        <source>Whole-machine mode needs a Shadowsocks server: UDP and DNS are carried through the Shadowsocks engine&apos;s UDP gateway, which a VMess server does not offer. Connect to this server in Global or PAC mode.</source>
        <translation>حالت کل دستگاه به سرور Shadowsocks نیاز دارد: UDP و DNS از دروازهٔ UDP موتور Shadowsocks عبور می‌کنند که سرور VMess آن را ندارد. به این سرور در حالت سراسری یا PAC وصل شوید.</translation>
    </message>
    <message>
        <source>Whole-machine mode (every program)</source>
        <translation>حالت کل دستگاه (همهٔ برنامه‌ها)</translation>
    </message>
    <message>
        <source>Whole-machine mode could not listen for the machine&apos;s connections: %1</source>
        <translation>حالت کل دستگاه نتوانست به اتصال‌های دستگاه گوش دهد: %1</translation>
    </message>
    <message>
        <source>Whole-machine mode could not be switched on: %1</source>
        <translation>حالت کل دستگاه روشن نشد: %1</translation>
    </message>
    <message>
        <source>Whole-machine mode could not carry UDP through the engine: %1</source>
        <translation>حالت کل دستگاه نتوانست UDP را از موتور عبور دهد: %1</translation>
    </message>
    <message>
        <source>Whole-machine mode needs the server&apos;s IPv4 address; &quot;%1&quot; is none.</source>
        <translation>حالت کل دستگاه به نشانی IPv4 سرور نیاز دارد؛ «%1» چنین نیست.</translation>
    </message>
    <message>
        <source>A new version of Quorvex is available. Install it with your package manager (for example: sudo apt update &amp;&amp; sudo apt upgrade).</source>
        <translation>نسخهٔ تازه‌ای از Quorvex آماده است. آن را با مدیر بسته‌ها نصب کنید (برای نمونه: sudo apt update &amp;&amp; sudo apt upgrade).</translation>
    </message>
    <message>
        <source>The tunnel&apos;s lock file could not be created in %1.</source>
        <translation>فایل قفل تونل در %1 ساخته نشد.</translation>
    </message>
</context>
<context>
    <name>LoadWindow</name>
    <message>
        <source>Loading</source>
        <translation>در حال بارگذاری</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Menu</source>
        <translation>منو</translation>
    </message>
    <message>
        <source>Opens the side menu</source>
        <translation>منوی کناری را باز می‌کند</translation>
    </message>
    <message>
        <source>Go Premium</source>
        <translation>ارتقا به پریمیوم</translation>
    </message>
    <message>
        <source>Opens the purchase page in the web browser</source>
        <translation>صفحهٔ خرید را در مرورگر باز می‌کند</translation>
    </message>
    <message>
        <source>Minimise</source>
        <translation>کوچک کردن</translation>
    </message>
    <message>
        <source>Minimises the window</source>
        <translation>پنجره را کوچک می‌کند</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>بستن</translation>
    </message>
    <message>
        <source>Hides the window; Quorvex keeps running in the tray</source>
        <translation>پنجره را پنهان می‌کند؛ Quorvex در سینی سیستم به کار ادامه می‌دهد</translation>
    </message>
    <message>
        <source>VPN is Off</source>
        <translation>VPN خاموش است</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>اتصال</translation>
    </message>
    <message>
        <source>Switches the VPN on or off</source>
        <translation>VPN را روشن یا خاموش می‌کند</translation>
    </message>
    <message>
        <source>Select Location</source>
        <translation>انتخاب مکان</translation>
    </message>
    <message>
        <source>Shows the server list to choose where to connect</source>
        <translation>فهرست سرورها را برای انتخاب مقصد نشان می‌دهد</translation>
    </message>
    <message>
        <source>The server seems unreachable: data goes out but nothing comes back.</source>
        <translation>سرور پاسخ نمی‌دهد: داده می‌رود اما چیزی برنمی‌گردد.</translation>
    </message>
    <message>
        <source>Choose another server</source>
        <translation>سرور دیگری انتخاب کنید</translation>
    </message>
    <message>
        <source>Shows the server list</source>
        <translation>فهرست سرورها را نشان می‌دهد</translation>
    </message>
    <message>
        <source>Notice</source>
        <translation>اطلاعیه</translation>
    </message>
    <message>
        <source>Opens the notice in the web browser</source>
        <translation>اطلاعیه را در مرورگر باز می‌کند</translation>
    </message>
    <message>
        <source>Advert</source>
        <translation>تبلیغ</translation>
    </message>
    <message>
        <source>Opens the offer in the web browser</source>
        <translation>پیشنهاد را در مرورگر باز می‌کند</translation>
    </message>
    <message>
        <source>Close advert</source>
        <translation>بستن تبلیغ</translation>
    </message>
    <message>
        <source>Hides the advert strip</source>
        <translation>نوار تبلیغ را پنهان می‌کند</translation>
    </message>
    <message>
        <source>Closes this page and returns to the main view</source>
        <translation>این صفحه را می‌بندد و به نمای اصلی برمی‌گردد</translation>
    </message>
    <message>
        <source>Account picture</source>
        <translation>تصویر حساب</translation>
    </message>
    <message>
        <source>Opens the account page</source>
        <translation>صفحهٔ حساب را باز می‌کند</translation>
    </message>
    <message>
        <source>Sign in/Sign out</source>
        <translation>ورود/خروج</translation>
    </message>
    <message>
        <source>Signs in, or opens the account page when signed in</source>
        <translation>وارد می‌شود، یا اگر وارد شده‌اید صفحهٔ حساب را باز می‌کند</translation>
    </message>
    <message>
        <source>Free account</source>
        <translation>حساب رایگان</translation>
    </message>
    <message>
        <source>The kind of the account; opens the account page</source>
        <translation>نوع حساب؛ صفحهٔ حساب را باز می‌کند</translation>
    </message>
    <message>
        <source>Account</source>
        <translation>حساب</translation>
    </message>
    <message>
        <source>Account details</source>
        <translation>جزئیات حساب</translation>
    </message>
    <message>
        <source>Global Mode</source>
        <translation>حالت سراسری</translation>
    </message>
    <message>
        <source>All network links via VPN</source>
        <translation>همهٔ اتصال‌ها از طریق VPN</translation>
    </message>
    <message>
        <source>On: all network links go through the VPN; off: the PAC list decides</source>
        <translation>روشن: همهٔ اتصال‌ها از VPN می‌گذرند؛ خاموش: فهرست PAC تصمیم می‌گیرد</translation>
    </message>
    <message>
        <source>Help Center</source>
        <translation>مرکز راهنما</translation>
    </message>
    <message>
        <source>Opens the help pages</source>
        <translation>صفحه‌های راهنما را باز می‌کند</translation>
    </message>
    <message>
        <source>Live Chat</source>
        <translation>گفتگوی زنده</translation>
    </message>
    <message>
        <source>Opens the support chat</source>
        <translation>گفتگوی پشتیبانی را باز می‌کند</translation>
    </message>
    <message>
        <source>Terms of Service</source>
        <translation>شرایط خدمات</translation>
    </message>
    <message>
        <source>Shows the terms of service</source>
        <translation>شرایط خدمات را نشان می‌دهد</translation>
    </message>
    <message>
        <source>Share Quorvex</source>
        <translation>اشتراک‌گذاری Quorvex</translation>
    </message>
    <message>
        <source>Shows the invitation text of the account</source>
        <translation>متن دعوت حساب را نشان می‌دهد</translation>
    </message>
    <message>
        <source>About</source>
        <translation>درباره</translation>
    </message>
    <message>
        <source>Shows the version of Quorvex</source>
        <translation>نسخهٔ Quorvex را نشان می‌دهد</translation>
    </message>
    <message>
        <source>Your Subscription</source>
        <translation>اشتراک شما</translation>
    </message>
    <message>
        <source>For all devices</source>
        <translation>برای همهٔ دستگاه‌ها</translation>
    </message>
    <message>
        <source>Renew</source>
        <translation>تمدید</translation>
    </message>
    <message>
        <source>Opens the purchase page to renew</source>
        <translation>صفحهٔ خرید را برای تمدید باز می‌کند</translation>
    </message>
    <message>
        <source>Invite friends to sign up and try Quorvex for free.</source>
        <translation>دوستانتان را دعوت کنید تا ثبت‌نام کنند و Quorvex را رایگان امتحان کنند.</translation>
    </message>
    <message>
        <source>Enter url</source>
        <translation>پیوند دعوت</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>کپی</translation>
    </message>
    <message>
        <source>Copies the invitation text to the clipboard</source>
        <translation>متن دعوت را در کلیپ‌بورد کپی می‌کند</translation>
    </message>
    <message>
        <source>Sign Out</source>
        <translation>خروج از حساب</translation>
    </message>
    <message>
        <source>Signs out and forgets the saved account</source>
        <translation>از حساب خارج می‌شود و حساب ذخیره‌شده را فراموش می‌کند</translation>
    </message>
    <message>
        <source>Ping test</source>
        <translation>آزمون پینگ</translation>
    </message>
    <message>
        <source>Measures the latency of every server</source>
        <translation>تأخیر همهٔ سرورها را می‌سنجد</translation>
    </message>
    <message>
        <source>SELECT LOCATION</source>
        <translation>انتخاب مکان</translation>
    </message>
    <message>
        <source>Search for country or city</source>
        <translation>جستجوی کشور یا شهر</translation>
    </message>
    <message>
        <source>Lists the servers whose name contains the text</source>
        <translation>سرورهایی را فهرست می‌کند که نامشان این متن را دارد</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>لغو</translation>
    </message>
    <message>
        <source>Ends the search and returns to the server tabs</source>
        <translation>جستجو را تمام می‌کند و به زبانه‌های سرور برمی‌گردد</translation>
    </message>
    <message>
        <source>Recommend</source>
        <translation>پیشنهادی</translation>
    </message>
    <message>
        <source>Shows the recommended servers</source>
        <translation>سرورهای پیشنهادی را نشان می‌دهد</translation>
    </message>
    <message>
        <source>All</source>
        <translation>همه</translation>
    </message>
    <message>
        <source>Shows every server by region</source>
        <translation>همهٔ سرورها را بر اساس منطقه نشان می‌دهد</translation>
    </message>
    <message>
        <source>Streaming</source>
        <translation>پخش ویدیو</translation>
    </message>
    <message>
        <source>Shows the servers for video streaming</source>
        <translation>سرورهای مناسب پخش ویدیو را نشان می‌دهد</translation>
    </message>
    <message>
        <source>Run ping test?</source>
        <translation>آزمون پینگ اجرا شود؟</translation>
    </message>
    <message>
        <source>Run ping test, detect the fastest server node in your area.</source>
        <translation>با آزمون پینگ، سریع‌ترین سرور منطقهٔ خود را پیدا کنید.</translation>
    </message>
    <message>
        <source>Closes this page</source>
        <translation>این صفحه را می‌بندد</translation>
    </message>
    <message>
        <source>Run Test</source>
        <translation>اجرای آزمون</translation>
    </message>
    <message>
        <source>Connection Failed</source>
        <translation>اتصال ناموفق بود</translation>
    </message>
    <message>
        <source>Check that your network works.</source>
        <translation>بررسی کنید که شبکهٔ شما کار می‌کند.</translation>
    </message>
    <message>
        <source>Choose another server.</source>
        <translation>سرور دیگری انتخاب کنید.</translation>
    </message>
    <message>
        <source>Try again in a moment.</source>
        <translation>کمی بعد دوباره امتحان کنید.</translation>
    </message>
    <message>
        <source>Contact us if it keeps failing.</source>
        <translation>اگر باز هم ناموفق بود، با ما تماس بگیرید.</translation>
    </message>
    <message>
        <source>Contact Us</source>
        <translation>تماس با ما</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>بازگشت</translation>
    </message>
    <message>
        <source>Returns to the main view</source>
        <translation>به نمای اصلی برمی‌گردد</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>تلاش دوباره</translation>
    </message>
    <message>
        <source>Connects again</source>
        <translation>دوباره وصل می‌شود</translation>
    </message>
    <message>
        <source>Sign In</source>
        <translation>ورود</translation>
    </message>
    <message>
        <source>Shows the sign-in form</source>
        <translation>فرم ورود را نشان می‌دهد</translation>
    </message>
    <message>
        <source>Sign Up</source>
        <translation>ثبت‌نام</translation>
    </message>
    <message>
        <source>Shows the sign-up form</source>
        <translation>فرم ثبت‌نام را نشان می‌دهد</translation>
    </message>
    <message>
        <source>Forgot password</source>
        <translation>فراموشی رمز عبور</translation>
    </message>
    <message>
        <source>The form that resets a forgotten password</source>
        <translation>فرم بازنشانی رمز عبور فراموش‌شده</translation>
    </message>
    <message>
        <source>Closes the sign-in page</source>
        <translation>صفحهٔ ورود را می‌بندد</translation>
    </message>
    <message>
        <source>Your Email</source>
        <translation>ایمیل شما</translation>
    </message>
    <message>
        <source>Type the e-mail address of the account</source>
        <translation>نشانی ایمیل حساب را وارد کنید</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>رمز عبور</translation>
    </message>
    <message>
        <source>Type the password; it is not shown</source>
        <translation>رمز عبور را وارد کنید؛ نمایش داده نمی‌شود</translation>
    </message>
    <message>
        <source>Forgot?</source>
        <translation>فراموش کرده‌اید؟</translation>
    </message>
    <message>
        <source>Resets a forgotten password with a code sent by e-mail</source>
        <translation>رمز فراموش‌شده را با کدی که ایمیل می‌شود بازنشانی می‌کند</translation>
    </message>
    <message>
        <source>Signs in</source>
        <translation>وارد می‌شود</translation>
    </message>
    <message>
        <source>Create a Quorvex Account</source>
        <translation>ساخت حساب Quorvex</translation>
    </message>
    <message>
        <source>Create Account</source>
        <translation>ساخت حساب</translation>
    </message>
    <message>
        <source>Creates the account and signs in</source>
        <translation>حساب را می‌سازد و وارد می‌شود</translation>
    </message>
    <message>
        <source>Already have an account Sign in</source>
        <translation>حساب دارید؟ وارد شوید</translation>
    </message>
    <message>
        <source>Please enter your email</source>
        <translation>لطفاً ایمیل خود را وارد کنید</translation>
    </message>
    <message>
        <source>Verification Code</source>
        <translation>کد تأیید</translation>
    </message>
    <message>
        <source>Type the code that was sent by e-mail</source>
        <translation>کدی را که ایمیل شده وارد کنید</translation>
    </message>
    <message>
        <source>Send Verification code</source>
        <translation>ارسال کد تأیید</translation>
    </message>
    <message>
        <source>Sends a verification code to the e-mail address</source>
        <translation>کد تأیید را به نشانی ایمیل می‌فرستد</translation>
    </message>
    <message>
        <source>Type the new password</source>
        <translation>رمز عبور جدید را وارد کنید</translation>
    </message>
    <message>
        <source>Submit</source>
        <translation>ثبت</translation>
    </message>
    <message>
        <source>Sets the new password with the code</source>
        <translation>رمز عبور جدید را با کد تنظیم می‌کند</translation>
    </message>
    <message>
        <source>Remember your password?Sign In</source>
        <translation>رمز عبور را به یاد آوردید؟ ورود</translation>
    </message>
    <message>
        <source>By clicking Sign In,you agree to our </source>
        <translation>با زدن «ورود» با این موارد موافقت می‌کنید: </translation>
    </message>
    <message>
        <source>Privacy Policy</source>
        <translation>سیاست حریم خصوصی</translation>
    </message>
    <message>
        <source>Shows the privacy policy</source>
        <translation>سیاست حریم خصوصی را نشان می‌دهد</translation>
    </message>
    <message>
        <source>and</source>
        <translation>و</translation>
    </message>
    <message>
        <source>Upgrade the latest version for a more secure and stable web service.Upgrade the latest version</source>
        <translation>برای سرویس امن‌تر و پایدارتر، به آخرین نسخه ارتقا دهید. ارتقا به آخرین نسخه</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>تأیید</translation>
    </message>
    <message>
        <source>Quorvex Terms Of Service</source>
        <translation>شرایط خدمات Quorvex</translation>
    </message>
    <message>
        <source>Quorvex Privacy Policy</source>
        <translation>سیاست حریم خصوصی Quorvex</translation>
    </message>
    <message>
        <source>Quorvex</source>
        <translation>Quorvex</translation>
    </message>
    <message>
        <source>Privacy Fast Safety</source>
        <translation>حریم خصوصی، سرعت، امنیت</translation>
    </message>
    <message>
        <source>Update?</source>
        <translation>به‌روزرسانی شود؟</translation>
    </message>
    <message>
        <source>Upgrade the latest version for a more secure and stable service.</source>
        <translation>برای سرویس امن‌تر و پایدارتر، به آخرین نسخه ارتقا دهید.</translation>
    </message>
    <message>
        <source>Keeps this version for now</source>
        <translation>فعلاً همین نسخه را نگه می‌دارد</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>به‌روزرسانی</translation>
    </message>
    <message>
        <source>Installs the latest version and restarts Quorvex</source>
        <translation>آخرین نسخه را نصب و Quorvex را دوباره اجرا می‌کند</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>زبان</translation>
    </message>
    <message>
        <source>Chooses the language of Quorvex; the choice is kept</source>
        <translation>زبان Quorvex را انتخاب می‌کند؛ انتخاب ذخیره می‌شود</translation>
    </message>
    <message>
        <source>Privacy Policy</source>
        <comment>after: By clicking Sign In, you agree to our</comment>
        <translation>سیاست حریم خصوصی</translation>
    </message>
    <message>
        <source>Terms of Service</source>
        <comment>after: By clicking Sign In, you agree to our ... and</comment>
        <translation>شرایط خدمات</translation>
    </message>
    <message>
        <source>Whole-machine mode</source>
        <translation>حالت کل دستگاه</translation>
    </message>
    <message>
        <source>Every program, UDP and DNS too (needs quorvex-netd); from the next connect</source>
        <translation>همهٔ برنامه‌ها، UDP و DNS هم (به quorvex-netd نیاز دارد)؛ از اتصال بعدی</translation>
    </message>
    <message>
        <source>On: every program&apos;s traffic goes through the VPN, the desktop proxy is left as it is; takes effect at the next connect</source>
        <translation>روشن: ترافیک همهٔ برنامه‌ها از VPN می‌گذرد و پراکسی میزکار دست نمی‌خورد؛ از اتصال بعدی اعمال می‌شود</translation>
    </message>
    <message>
        <source>V %1</source>
        <translation>نسخهٔ %1</translation>
    </message>
</context>
<context>
    <name>MaskWindow</name>
    <message>
        <source>Mask</source>
        <translation>پوشش</translation>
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
        <translation>بستن</translation>
    </message>
    <message>
        <source>Closes this message without confirming it</source>
        <translation>این پیام را بدون تأیید می‌بندد</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>پیام</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>تأیید</translation>
    </message>
    <message>
        <source>Confirms this message and closes it</source>
        <translation>این پیام را تأیید می‌کند و می‌بندد</translation>
    </message>
</context>
<context>
    <name>PingPrompt</name>
    <message>
        <source>PING</source>
        <translation>پینگ</translation>
    </message>
    <message>
        <source>Run ping test?</source>
        <translation>آزمون پینگ اجرا شود؟</translation>
    </message>
    <message>
        <source>Run ping test, detect the fastest server node in your area.</source>
        <translation>با آزمون پینگ، سریع‌ترین سرور منطقهٔ خود را پیدا کنید.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>لغو</translation>
    </message>
    <message>
        <source>Closes the prompt; no test runs</source>
        <translation>پیام را می‌بندد؛ آزمونی اجرا نمی‌شود</translation>
    </message>
    <message>
        <source>Run Test</source>
        <translation>اجرای آزمون</translation>
    </message>
    <message>
        <source>Measures the latency of every server and shows the list</source>
        <translation>تأخیر همهٔ سرورها را می‌سنجد و فهرست را نشان می‌دهد</translation>
    </message>
</context>
<context>
    <name>PrivacyPolicy</name>
    <message>
        <source>Last updated July 15, 2019</source>
        <translation>آخرین به‌روزرسانی: ۱۵ ژوئیهٔ ۲۰۱۹</translation>
    </message>
    <message>
        <source>Quorvex Privacy Policy</source>
        <translation>سیاست حریم خصوصی Quorvex</translation>
    </message>
    <message>
        <source>The full text; scroll to read on</source>
        <translation>متن کامل؛ برای ادامه پیمایش کنید</translation>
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
        <translation>۱. آنچه نگه می‌داریم
نشانی ایمیل حساب شما، تاریخ پایان اشتراک و شناسهٔ دستگاهی که مانع استفادهٔ افراد غریبه از یک حساب مشترک می‌شود.

۲. آنچه نگه نمی‌داریم
ما سایت‌هایی را که بازدید می‌کنید و محتوای ترافیکی را که از سرورهای ما می‌گذرد ثبت نمی‌کنیم.

۳. روی رایانهٔ شما
برنامه حساب واردشده را در فایلی کنار برنامه نگه می‌دارد که فقط شما می‌توانید بخوانید، و رمز عبور را، اگر کلیدساز میزکار در دسترس باشد، در آن. خروج از حساب هر دو را پاک می‌کند.

۴. تنظیمات پراکسی شما
تا وقتی VPN روشن است، برنامه تنظیمات پراکسی میزکار را به تونل می‌دهد و هنگام خاموش کردن، تنظیمات خود شما را برمی‌گرداند؛ پس از یک خرابی نیز در اجرای بعدی.

۵. تماس
از طریق گزینهٔ «تماس با ما» در برنامه برای ما بنویسید.</translation>
    </message>
</context>
<context>
    <name>StartUp</name>
    <message>
        <source>Loading memory font error</source>
        <translation>بارگذاری قلم داخلی ناموفق بود</translation>
    </message>
    <message>
        <source>Quorvex could not claim its per-user socket (%1): %2</source>
        <translation>Quorvex نتوانست سوکت مخصوص کاربر خود (%1) را بگیرد: %2</translation>
    </message>
</context>
<context>
    <name>TermsOfService</name>
    <message>
        <source>Last updated July 15, 2019</source>
        <translation>آخرین به‌روزرسانی: ۱۵ ژوئیهٔ ۲۰۱۹</translation>
    </message>
    <message>
        <source>Quorvex Terms Of Service</source>
        <translation>شرایط خدمات Quorvex</translation>
    </message>
    <message>
        <source>The full text; scroll to read on</source>
        <translation>متن کامل؛ برای ادامه پیمایش کنید</translation>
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
        <translation>۱. سرویس
سرویس Quorvex به دارندهٔ حساب، دسترسی به سرورهای پراکسیِ اشتراکِ آن حساب را می‌دهد. حساب‌های رایگان از سرورهایی که رایگان علامت خورده‌اند استفاده می‌کنند؛ حساب‌های پریمیوم از همهٔ سرورها.

۲. حساب شما
رمز عبور خود را پیش خودتان نگه دارید و اگر فکر می‌کنید کس دیگری از حساب شما استفاده می‌کند، فوراً به ما خبر دهید. یک حساب را می‌توان روی همهٔ دستگاه‌های خودتان به کار برد.

۳. استفادهٔ منصفانه
از سرویس برای قانون‌شکنی، حمله به شبکه‌های دیگر یا فرستادن نامه‌های ناخواسته استفاده نکنید. ما می‌توانیم حسابی را که چنین کند معلق کنیم.

۴. دسترس‌پذیری
ما سرورها را با دقت اداره می‌کنیم اما نمی‌توانیم قول دهیم که هر سرور در هر لحظه در دسترس باشد. برنامه به شما می‌گوید چه زمانی سروری قابل استفاده نیست و اجازه می‌دهد سرور دیگری برگزینید.

۵. پرداخت و تمدید
اشتراک پریمیوم تا تاریخی که در صفحهٔ حساب نشان داده می‌شود اعتبار دارد. تمدید، این تاریخ را جلو می‌برد.

۶. تغییرات
ممکن است این شرایط را تغییر دهیم؛ تاریخ بالا نسخهٔ معتبر را نشان می‌دهد.</translation>
    </message>
</context>
<context>
    <name>UpdaterWindow</name>
    <message>
        <source>Quorvex Update</source>
        <translation>به‌روزرسانی Quorvex</translation>
    </message>
    <message>
        <source>Updating Quorvex</source>
        <translation>به‌روزرسانی Quorvex</translation>
    </message>
    <message>
        <source>Downloading the new files.
Quorvex starts again when done.</source>
        <translation>در حال دریافت فایل‌های جدید.
پس از پایان، Quorvex دوباره اجرا می‌شود.</translation>
    </message>
</context>
<context>
    <name>quorvex::update::CMainWnd</name>
    <message>
        <source>(%1%)</source>
        <translation>(%1٪)</translation>
    </message>
</context>
</TS>
