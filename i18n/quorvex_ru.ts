<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>CMainWnd</name>
    <message>
        <source>Your desktop&apos;s proxy settings are not managed by Quorvex, so they were left as they are. Set your programs&apos; proxy to %1, or choose whole-machine mode to carry every program&apos;s traffic.</source>
        <translation>Настройки прокси вашего рабочего стола не управляются Quorvex, поэтому они оставлены как есть. Укажите в своих программах прокси %1 или выберите режим всей системы, чтобы через туннель шёл трафик всех программ.</translation>
    </message>
    <message>
        <source>The connection failed: the service could not be reached or gave no usable answer.</source>
        <translation>Не удалось подключиться: сервис недоступен или не дал пригодного ответа.</translation>
    </message>
    <message>
        <source>Quorvex</source>
        <translation>Quorvex</translation>
    </message>
    <message>
        <source>Free Servers</source>
        <translation>Бесплатные серверы</translation>
    </message>
    <message>
        <source>The Fastest Server</source>
        <translation>Самый быстрый сервер</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>Подключить</translation>
    </message>
    <message>
        <source>VPN is On</source>
        <translation>VPN включён</translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation>Отключить</translation>
    </message>
    <message>
        <source>%1ms</source>
        <translation>%1 мс</translation>
    </message>
    <message>
        <source>Send Verification code</source>
        <translation>Отправить код</translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation>%1 с</translation>
    </message>
    <message>
        <source>%1s</source>
        <translation>%1 с</translation>
    </message>
    <message>
        <source>VIP Account</source>
        <translation>VIP-аккаунт</translation>
    </message>
    <message>
        <source>Free Account</source>
        <translation>Бесплатный аккаунт</translation>
    </message>
    <message>
        <source>End at: %1</source>
        <translation>Действует до: %1</translation>
    </message>
    <message>
        <source>Copy successful</source>
        <translation>Скопировано</translation>
    </message>
    <message>
        <source>Sign in/Sign out</source>
        <translation>Вход/выход</translation>
    </message>
    <message>
        <source>Unable to update, please check if the update program exists！</source>
        <translation>Не удалось обновить: проверьте, есть ли программа обновления!</translation>
    </message>
    <message>
        <source>%1 B/s</source>
        <translation>%1 Б/с</translation>
    </message>
    <message>
        <source>%1 KiB/s</source>
        <translation>%1 КиБ/с</translation>
    </message>
    <message>
        <source>%1 MiB/s</source>
        <translation>%1 МиБ/с</translation>
    </message>
    <message>
        <source>Show Main Window</source>
        <translation>Показать окно</translation>
    </message>
    <message>
        <source>Exit Quorvex</source>
        <translation>Выйти из Quorvex</translation>
    </message>
    <message>
        <source>The server seems unreachable</source>
        <translation>Сервер, похоже, недоступен</translation>
    </message>
    <message>
        <source>The server seems unreachable: data goes out but nothing comes back. Choose another server.</source>
        <translation>Сервер, похоже, недоступен: данные уходят, но ничего не возвращается. Выберите другой сервер.</translation>
    </message>
    <message>
        <source>Up %1  Down %2</source>
        <translation>Отдача %1  Приём %2</translation>
    </message>
    <message>
        <source>System language</source>
        <translation>Как в системе</translation>
    </message>
    <message>
        <source>Your desktop proxy settings could not be put back, so the VPN is still on. Exit anyway and leave your desktop pointing at a proxy that will be gone?</source>
        <translation>Не удалось вернуть ваши настройки прокси, поэтому VPN всё ещё включён. Всё равно выйти и оставить рабочий стол направленным на прокси, которого не станет?</translation>
    </message>
    <message>
        <source>Exit anyway</source>
        <translation>Всё равно выйти</translation>
    </message>
    <message>
        <source>The VPN is on in %1 (pid %2): %3 server %4, %5. Switch it off?</source>
        <translation>VPN включён в %1 (pid %2): %3, сервер %4, %5. Выключить?</translation>
    </message>
    <message>
        <source>Switch off</source>
        <translation>Выключить</translation>
    </message>
    <message>
        <source>The other client could not be asked to switch off.</source>
        <translation>Не удалось попросить другой клиент выключить VPN.</translation>
    </message>
    <message>
        <source>Unable to update, the update information could not be written to the program folder！</source>
        <translation>Не удалось обновить: сведения об обновлении не записались в папку программы!</translation>
    </message>
    <message>
        <source>Switches the VPN off and ends Quorvex</source>
        <translation>Отключает VPN и закрывает Quorvex</translation>
    </message>
    <message>
        <source>On now: every program&apos;s traffic goes through the VPN</source>
        <translation>Включено: трафик всех программ идёт через VPN</translation>
    </message>
    <message>
        <source>Nothing leaves outside the VPN until you disconnect</source>
        <translation>До отключения ничего не уходит в обход VPN</translation>
    </message>
    <message>
        <source>Every program, UDP and DNS too (needs quorvex-netd); from the next connect</source>
        <translation>Все программы, включая UDP и DNS (нужен quorvex-netd); со следующего подключения</translation>
    </message>
    <message>
        <source>Block traffic when the tunnel is down</source>
        <translation>Блокировать трафик, когда туннель не работает</translation>
    </message>
    <message>
        <source>In whole-machine mode: from connect to disconnect nothing leaves the machine outside the VPN, also while the server cannot be reached</source>
        <translation>В режиме всей системы: от подключения до отключения ничего не покидает компьютер мимо VPN, даже пока сервер недоступен</translation>
    </message>
    <message>
        <source>Keep the local network reachable</source>
        <translation>Оставить локальную сеть доступной</translation>
    </message>
    <message>
        <source>In whole-machine mode: printers, the router and other devices of your own network stay reachable directly</source>
        <translation>В режиме всей системы: принтеры, роутер и другие устройства вашей сети остаются доступны напрямую</translation>
    </message>
    <message>
        <source>Start at login</source>
        <translation>Запускать при входе</translation>
    </message>
    <message>
        <source>Quorvex starts in the tray when you log in</source>
        <translation>Quorvex запускается в области уведомлений при входе в систему</translation>
    </message>
    <message>
        <source>Connect at start</source>
        <translation>Подключаться при запуске</translation>
    </message>
    <message>
        <source>When Quorvex starts, it connects the last server in the last mode once the network is up</source>
        <translation>При запуске Quorvex подключается к последнему серверу в последнем режиме, как только появится сеть</translation>
    </message>
    <message>
        <source>Start at login could not be changed: %1</source>
        <translation>Не удалось изменить запуск при входе: %1</translation>
    </message>
    <message>
        <source>Waiting for the network to connect…</source>
        <translation>Ожидание сети для подключения…</translation>
    </message>
    <message>
        <source>Quorvex did not connect at start: sign in first.</source>
        <translation>Quorvex не подключился при запуске: сначала войдите в аккаунт.</translation>
    </message>
    <message>
        <source>Quorvex did not connect at start: the VPN is already on in %1 (pid %2).</source>
        <translation>Quorvex не подключился при запуске: VPN уже включён в %1 (pid %2).</translation>
    </message>
    <message>
        <source>Quorvex did not connect at start: %1</source>
        <translation>Quorvex не подключился при запуске: %1</translation>
    </message>
    <message>
        <source>The block could not be lifted: %1</source>
        <translation>Не удалось снять блокировку: %1</translation>
    </message>
    <message>
        <source>Let traffic out again</source>
        <translation>Снова пропускать трафик</translation>
    </message>
    <message>
        <source>Lifts the kill switch that blocks all traffic since the connect failed</source>
        <translation>Снимает аварийный выключатель, который блокирует весь трафик после неудачного подключения</translation>
    </message>
    <message>
        <source>Nothing leaves the machine: the kill switch holds until you let traffic out again</source>
        <translation>Ничто не покидает компьютер: аварийный выключатель действует, пока вы снова не пропустите трафик</translation>
    </message>
</context>
<context>
    <name>CMessageBoxErrorWnd</name>
    <message>
        <source>OK</source>
        <translation>ОК</translation>
    </message>
</context>
<context>
    <name>CServerListView</name>
    <message>
        <source>Free Servers</source>
        <translation>Бесплатные серверы</translation>
    </message>
    <message>
        <source>Connects to the best free server</source>
        <translation>Подключает к лучшему бесплатному серверу</translation>
    </message>
    <message>
        <source>The Fastest Server</source>
        <translation>Самый быстрый сервер</translation>
    </message>
    <message>
        <source>Connects to the fastest server</source>
        <translation>Подключает к самому быстрому серверу</translation>
    </message>
    <message>
        <source>Fold %1</source>
        <translation>Свернуть %1</translation>
    </message>
    <message>
        <source>Shows or hides the entries of %1</source>
        <translation>Показывает или скрывает пункты «%1»</translation>
    </message>
    <message>
        <source>Shows or hides the servers of %1</source>
        <translation>Показывает или скрывает серверы «%1»</translation>
    </message>
    <message>
        <source>Connects to this server</source>
        <translation>Подключает к этому серверу</translation>
    </message>
    <message>
        <source>Shows or hides the countries of %1</source>
        <translation>Показывает или скрывает страны «%1»</translation>
    </message>
</context>
<context>
    <name>CoreTexts</name>
    <message>
        <source>The selected node is not available,please re-select</source>
        <translation>Выбранный узел недоступен, выберите другой</translation>
    </message>
    <message>
        <source>VPN is Off</source>
        <translation>VPN выключен</translation>
    </message>
    <message>
        <source>Check the network, please open it again!</source>
        <translation>Проверьте сеть и откройте программу снова!</translation>
    </message>
    <message>
        <source>Check the network and re-login!</source>
        <translation>Проверьте сеть и войдите снова!</translation>
    </message>
    <message>
        <source>Check the network and re-register!</source>
        <translation>Проверьте сеть и зарегистрируйтесь снова!</translation>
    </message>
    <message>
        <source>Check the network and resend!</source>
        <translation>Проверьте сеть и отправьте снова!</translation>
    </message>
    <message>
        <source>The local HTTP proxy could not be started.</source>
        <translation>Не удалось запустить локальный HTTP-прокси.</translation>
    </message>
    <message>
        <source>Your desktop proxy settings could not be read and saved, so they were left as they are and the VPN was not switched on.</source>
        <translation>Не удалось прочитать и сохранить ваши настройки прокси: они оставлены как есть, VPN не включён.</translation>
    </message>
    <message>
        <source>Your desktop proxy settings could not be changed, so the VPN was not switched on.</source>
        <translation>Не удалось изменить ваши настройки прокси, поэтому VPN не включён.</translation>
    </message>
    <message>
        <source>Your desktop proxy settings could not be put back. The VPN stays on, so that your desktop does not point at a closed proxy; try again.</source>
        <translation>Не удалось вернуть ваши настройки прокси. VPN остаётся включённым, чтобы рабочий стол не указывал на закрытый прокси; попробуйте ещё раз.</translation>
    </message>
    <message>
        <source>The desktop proxy could not be switched to the chosen mode.</source>
        <translation>Не удалось переключить прокси рабочего стола в выбранный режим.</translation>
    </message>
    <message>
        <source>Another Quorvex client of this installation is switching the VPN or holds it on.</source>
        <translation>Другой клиент Quorvex этой установки переключает VPN или держит его включённым.</translation>
    </message>
    <message>
        <source>The local SOCKS service could not be started.</source>
        <translation>Не удалось запустить локальную службу SOCKS.</translation>
    </message>
    <message>
        <source>A VMess core started earlier could not be ended.</source>
        <translation>Не удалось завершить ранее запущенное ядро VMess.</translation>
    </message>
    <message>
        <source>The VMess core refused the server&apos;s settings.</source>
        <translation>Ядро VMess отклонило настройки сервера.</translation>
    </message>
    <message>
        <source>Global Mode (all traffic)</source>
        <translation>глобальный режим (весь трафик)</translation>
    </message>
    <message>
        <source>PAC mode (bak.pac decides)</source>
        <translation>режим PAC (решает bak.pac)</translation>
    </message>
    <message>
        <source>The tunnel engine (liblinks.so) could not be loaded from %1.</source>
        <translation>Не удалось загрузить движок туннеля (liblinks.so) из %1.</translation>
    </message>
    <message>
        <source>The VMess core&apos;s configuration could not be written to %1.</source>
        <translation>Не удалось записать конфигурацию ядра VMess в %1.</translation>
    </message>
    <message>
        <source>The VMess core (%1) is missing.</source>
        <translation>Ядро VMess (%1) отсутствует.</translation>
    </message>
    <message>
        <source>The VMess core (%1) could not be started.</source>
        <translation>Не удалось запустить ядро VMess (%1).</translation>
    </message>
    <message>
        <source>The VMess core&apos;s record (%1) could not be written.</source>
        <translation>Не удалось записать запись ядра VMess (%1).</translation>
    </message>
    <message>
        <source>Port %1, which the VMess core needs, is in use by %2. Close it and connect again.</source>
        <translation>Порт %1, нужный ядру VMess, занят: %2. Закройте программу и подключитесь снова.</translation>
    </message>
    <message>
        <source>Port %1, which the VMess core needs, is in use by %2.</source>
        <translation>Порт %1, нужный ядру VMess, занят: %2.</translation>
    </message>
    <message>
        <source>The VMess core did not open its port %1 in time.</source>
        <translation>Ядро VMess не открыло порт %1 вовремя.</translation>
    </message>
    <message>
        <source>Whole-machine mode needs a Shadowsocks server: UDP and DNS are carried through the Shadowsocks engine&apos;s UDP gateway, which a VMess server does not offer. Connect to this server in Global or PAC mode.</source>
        <translation>Режиму всей системы нужен сервер Shadowsocks: UDP и DNS идут через UDP-шлюз движка Shadowsocks, которого у сервера VMess нет. Подключитесь к этому серверу в глобальном режиме или в режиме PAC.</translation>
    </message>
    <message>
        <source>Whole-machine mode (every program)</source>
        <translation>Режим всей системы (все программы)</translation>
    </message>
    <message>
        <source>Whole-machine mode could not listen for the machine&apos;s connections: %1</source>
        <translation>Режим всей системы не смог принимать соединения компьютера: %1</translation>
    </message>
    <message>
        <source>Whole-machine mode could not be switched on: %1</source>
        <translation>Не удалось включить режим всей системы: %1</translation>
    </message>
    <message>
        <source>Whole-machine mode could not carry UDP through the engine: %1</source>
        <translation>Режим всей системы не смог передавать UDP через движок: %1</translation>
    </message>
    <message>
        <source>Whole-machine mode needs the server&apos;s IPv4 address; &quot;%1&quot; is none.</source>
        <translation>Режиму всей системы нужен IPv4-адрес сервера; «%1» им не является.</translation>
    </message>
    <message>
        <source>A new version of Quorvex is available. Install it with your package manager (for example: sudo apt update &amp;&amp; sudo apt upgrade).</source>
        <translation>Доступна новая версия Quorvex. Установите её через менеджер пакетов (например: sudo apt update &amp;&amp; sudo apt upgrade).</translation>
    </message>
    <message>
        <source>The tunnel&apos;s lock file could not be created in %1.</source>
        <translation>Не удалось создать файл блокировки туннеля в %1.</translation>
    </message>
</context>
<context>
    <name>LoadWindow</name>
    <message>
        <source>Loading</source>
        <translation>Загрузка</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Menu</source>
        <translation>Меню</translation>
    </message>
    <message>
        <source>Opens the side menu</source>
        <translation>Открывает боковое меню</translation>
    </message>
    <message>
        <source>Go Premium</source>
        <translation>Премиум</translation>
    </message>
    <message>
        <source>Opens the purchase page in the web browser</source>
        <translation>Открывает страницу покупки в браузере</translation>
    </message>
    <message>
        <source>Minimise</source>
        <translation>Свернуть</translation>
    </message>
    <message>
        <source>Minimises the window</source>
        <translation>Сворачивает окно</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Закрыть</translation>
    </message>
    <message>
        <source>Hides the window; Quorvex keeps running in the tray</source>
        <translation>Скрывает окно; Quorvex продолжает работать в трее</translation>
    </message>
    <message>
        <source>VPN is Off</source>
        <translation>VPN выключен</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>Подключить</translation>
    </message>
    <message>
        <source>Switches the VPN on or off</source>
        <translation>Включает или выключает VPN</translation>
    </message>
    <message>
        <source>Select Location</source>
        <translation>Выбрать место</translation>
    </message>
    <message>
        <source>Shows the server list to choose where to connect</source>
        <translation>Показывает список серверов для выбора</translation>
    </message>
    <message>
        <source>The server seems unreachable: data goes out but nothing comes back.</source>
        <translation>Сервер, похоже, недоступен: данные уходят, но ничего не возвращается.</translation>
    </message>
    <message>
        <source>Choose another server</source>
        <translation>Выбрать другой сервер</translation>
    </message>
    <message>
        <source>Shows the server list</source>
        <translation>Показывает список серверов</translation>
    </message>
    <message>
        <source>Notice</source>
        <translation>Объявление</translation>
    </message>
    <message>
        <source>Opens the notice in the web browser</source>
        <translation>Открывает объявление в браузере</translation>
    </message>
    <message>
        <source>Advert</source>
        <translation>Реклама</translation>
    </message>
    <message>
        <source>Opens the offer in the web browser</source>
        <translation>Открывает предложение в браузере</translation>
    </message>
    <message>
        <source>Close advert</source>
        <translation>Закрыть рекламу</translation>
    </message>
    <message>
        <source>Hides the advert strip</source>
        <translation>Скрывает рекламную полосу</translation>
    </message>
    <message>
        <source>Closes this page and returns to the main view</source>
        <translation>Закрывает страницу и возвращает к главному экрану</translation>
    </message>
    <message>
        <source>Account picture</source>
        <translation>Аватар</translation>
    </message>
    <message>
        <source>Opens the account page</source>
        <translation>Открывает страницу аккаунта</translation>
    </message>
    <message>
        <source>Sign in/Sign out</source>
        <translation>Вход/выход</translation>
    </message>
    <message>
        <source>Signs in, or opens the account page when signed in</source>
        <translation>Вход или, после входа, страница аккаунта</translation>
    </message>
    <message>
        <source>Free account</source>
        <translation>Бесплатный аккаунт</translation>
    </message>
    <message>
        <source>The kind of the account; opens the account page</source>
        <translation>Тип аккаунта; открывает страницу аккаунта</translation>
    </message>
    <message>
        <source>Account</source>
        <translation>Аккаунт</translation>
    </message>
    <message>
        <source>Account details</source>
        <translation>Сведения об аккаунте</translation>
    </message>
    <message>
        <source>Global Mode</source>
        <translation>Глобальный режим</translation>
    </message>
    <message>
        <source>All network links via VPN</source>
        <translation>Весь трафик через VPN</translation>
    </message>
    <message>
        <source>On: all network links go through the VPN; off: the PAC list decides</source>
        <translation>Вкл.: весь трафик идёт через VPN; выкл.: решает список PAC</translation>
    </message>
    <message>
        <source>Help Center</source>
        <translation>Справка</translation>
    </message>
    <message>
        <source>Opens the help pages</source>
        <translation>Открывает страницы справки</translation>
    </message>
    <message>
        <source>Live Chat</source>
        <translation>Онлайн-чат</translation>
    </message>
    <message>
        <source>Opens the support chat</source>
        <translation>Открывает чат поддержки</translation>
    </message>
    <message>
        <source>Terms of Service</source>
        <translation>Условия использования</translation>
    </message>
    <message>
        <source>Shows the terms of service</source>
        <translation>Показывает условия использования</translation>
    </message>
    <message>
        <source>Share Quorvex</source>
        <translation>Поделиться Quorvex</translation>
    </message>
    <message>
        <source>Shows the invitation text of the account</source>
        <translation>Показывает текст приглашения</translation>
    </message>
    <message>
        <source>About</source>
        <translation>О программе</translation>
    </message>
    <message>
        <source>Shows the version of Quorvex</source>
        <translation>Показывает версию Quorvex</translation>
    </message>
    <message>
        <source>Your Subscription</source>
        <translation>Ваша подписка</translation>
    </message>
    <message>
        <source>For all devices</source>
        <translation>Для всех устройств</translation>
    </message>
    <message>
        <source>Renew</source>
        <translation>Продлить</translation>
    </message>
    <message>
        <source>Opens the purchase page to renew</source>
        <translation>Открывает страницу покупки для продления</translation>
    </message>
    <message>
        <source>Invite friends to sign up and try Quorvex for free.</source>
        <translation>Пригласите друзей зарегистрироваться и попробовать Quorvex бесплатно.</translation>
    </message>
    <message>
        <source>Enter url</source>
        <translation>Ссылка-приглашение</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Копировать</translation>
    </message>
    <message>
        <source>Copies the invitation text to the clipboard</source>
        <translation>Копирует текст приглашения в буфер обмена</translation>
    </message>
    <message>
        <source>Sign Out</source>
        <translation>Выйти</translation>
    </message>
    <message>
        <source>Signs out and forgets the saved account</source>
        <translation>Выходит и забывает сохранённый аккаунт</translation>
    </message>
    <message>
        <source>Ping test</source>
        <translation>Проверка пинга</translation>
    </message>
    <message>
        <source>Measures the latency of every server</source>
        <translation>Измеряет задержку каждого сервера</translation>
    </message>
    <message>
        <source>SELECT LOCATION</source>
        <translation>ВЫБОР МЕСТА</translation>
    </message>
    <message>
        <source>Search for country or city</source>
        <translation>Поиск страны или города</translation>
    </message>
    <message>
        <source>Lists the servers whose name contains the text</source>
        <translation>Показывает серверы, в имени которых есть этот текст</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Ends the search and returns to the server tabs</source>
        <translation>Завершает поиск и возвращает к вкладкам</translation>
    </message>
    <message>
        <source>Recommend</source>
        <translation>Лучшие</translation>
    </message>
    <message>
        <source>Shows the recommended servers</source>
        <translation>Показывает рекомендуемые серверы</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Все</translation>
    </message>
    <message>
        <source>Shows every server by region</source>
        <translation>Показывает все серверы по регионам</translation>
    </message>
    <message>
        <source>Streaming</source>
        <translation>Видео</translation>
    </message>
    <message>
        <source>Shows the servers for video streaming</source>
        <translation>Показывает серверы для потокового видео</translation>
    </message>
    <message>
        <source>Run ping test?</source>
        <translation>Запустить проверку пинга?</translation>
    </message>
    <message>
        <source>Run ping test, detect the fastest server node in your area.</source>
        <translation>Проверка пинга найдёт самый быстрый сервер в вашем регионе.</translation>
    </message>
    <message>
        <source>Closes this page</source>
        <translation>Закрывает страницу</translation>
    </message>
    <message>
        <source>Run Test</source>
        <translation>Проверить</translation>
    </message>
    <message>
        <source>Connection Failed</source>
        <translation>Ошибка подключения</translation>
    </message>
    <message>
        <source>Check that your network works.</source>
        <translation>Проверьте, работает ли сеть.</translation>
    </message>
    <message>
        <source>Choose another server.</source>
        <translation>Выберите другой сервер.</translation>
    </message>
    <message>
        <source>Try again in a moment.</source>
        <translation>Повторите чуть позже.</translation>
    </message>
    <message>
        <source>Contact us if it keeps failing.</source>
        <translation>Если ошибка повторяется, напишите нам.</translation>
    </message>
    <message>
        <source>Contact Us</source>
        <translation>Связаться с нами</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Назад</translation>
    </message>
    <message>
        <source>Returns to the main view</source>
        <translation>Возвращает к главному экрану</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Повторить</translation>
    </message>
    <message>
        <source>Connects again</source>
        <translation>Подключает снова</translation>
    </message>
    <message>
        <source>Sign In</source>
        <translation>Вход</translation>
    </message>
    <message>
        <source>Shows the sign-in form</source>
        <translation>Показывает форму входа</translation>
    </message>
    <message>
        <source>Sign Up</source>
        <translation>Регистрация</translation>
    </message>
    <message>
        <source>Shows the sign-up form</source>
        <translation>Показывает форму регистрации</translation>
    </message>
    <message>
        <source>Forgot password</source>
        <translation>Забыли пароль</translation>
    </message>
    <message>
        <source>The form that resets a forgotten password</source>
        <translation>Форма сброса забытого пароля</translation>
    </message>
    <message>
        <source>Closes the sign-in page</source>
        <translation>Закрывает страницу входа</translation>
    </message>
    <message>
        <source>Your Email</source>
        <translation>Ваш e-mail</translation>
    </message>
    <message>
        <source>Type the e-mail address of the account</source>
        <translation>Введите e-mail аккаунта</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Пароль</translation>
    </message>
    <message>
        <source>Type the password; it is not shown</source>
        <translation>Введите пароль; он не отображается</translation>
    </message>
    <message>
        <source>Forgot?</source>
        <translation>Забыли?</translation>
    </message>
    <message>
        <source>Resets a forgotten password with a code sent by e-mail</source>
        <translation>Сбрасывает забытый пароль кодом из письма</translation>
    </message>
    <message>
        <source>Signs in</source>
        <translation>Выполняет вход</translation>
    </message>
    <message>
        <source>Create a Quorvex Account</source>
        <translation>Создать аккаунт Quorvex</translation>
    </message>
    <message>
        <source>Create Account</source>
        <translation>Создать аккаунт</translation>
    </message>
    <message>
        <source>Creates the account and signs in</source>
        <translation>Создаёт аккаунт и выполняет вход</translation>
    </message>
    <message>
        <source>Already have an account Sign in</source>
        <translation>Уже есть аккаунт? Войти</translation>
    </message>
    <message>
        <source>Please enter your email</source>
        <translation>Введите ваш e-mail</translation>
    </message>
    <message>
        <source>Verification Code</source>
        <translation>Код подтверждения</translation>
    </message>
    <message>
        <source>Type the code that was sent by e-mail</source>
        <translation>Введите код из письма</translation>
    </message>
    <message>
        <source>Send Verification code</source>
        <translation>Отправить код</translation>
    </message>
    <message>
        <source>Sends a verification code to the e-mail address</source>
        <translation>Отправляет код подтверждения на e-mail</translation>
    </message>
    <message>
        <source>Type the new password</source>
        <translation>Введите новый пароль</translation>
    </message>
    <message>
        <source>Submit</source>
        <translation>Отправить</translation>
    </message>
    <message>
        <source>Sets the new password with the code</source>
        <translation>Задаёт новый пароль по коду</translation>
    </message>
    <message>
        <source>Remember your password?Sign In</source>
        <translation>Вспомнили пароль? Войти</translation>
    </message>
    <message>
        <source>By clicking Sign In,you agree to our </source>
        <translation>Нажимая «Вход», вы принимаете </translation>
    </message>
    <message>
        <source>Privacy Policy</source>
        <translation>Политика конфиденциальности</translation>
    </message>
    <message>
        <source>Shows the privacy policy</source>
        <translation>Показывает политику конфиденциальности</translation>
    </message>
    <message>
        <source>and</source>
        <translation>и</translation>
    </message>
    <message>
        <source>Upgrade the latest version for a more secure and stable web service.Upgrade the latest version</source>
        <translation>Обновитесь до последней версии ради более надёжной и стабильной работы. Обновиться до последней версии</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>ОК</translation>
    </message>
    <message>
        <source>Quorvex Terms Of Service</source>
        <translation>Условия использования Quorvex</translation>
    </message>
    <message>
        <source>Quorvex Privacy Policy</source>
        <translation>Политика конфиденциальности Quorvex</translation>
    </message>
    <message>
        <source>Quorvex</source>
        <translation>Quorvex</translation>
    </message>
    <message>
        <source>Privacy Fast Safety</source>
        <translation>Приватно, быстро, безопасно</translation>
    </message>
    <message>
        <source>Update?</source>
        <translation>Обновить?</translation>
    </message>
    <message>
        <source>Upgrade the latest version for a more secure and stable service.</source>
        <translation>Обновитесь до последней версии ради более надёжной и стабильной работы.</translation>
    </message>
    <message>
        <source>Keeps this version for now</source>
        <translation>Пока оставляет эту версию</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Обновить</translation>
    </message>
    <message>
        <source>Installs the latest version and restarts Quorvex</source>
        <translation>Устанавливает новую версию и перезапускает Quorvex</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Язык</translation>
    </message>
    <message>
        <source>Chooses the language of Quorvex; the choice is kept</source>
        <translation>Выбирает язык Quorvex; выбор сохраняется</translation>
    </message>
    <message>
        <source>Privacy Policy</source>
        <comment>after: By clicking Sign In, you agree to our</comment>
        <translation>Политику конфиденциальности</translation>
    </message>
    <message>
        <source>Terms of Service</source>
        <comment>after: By clicking Sign In, you agree to our ... and</comment>
        <translation>Условия</translation>
    </message>
    <message>
        <source>Whole-machine mode</source>
        <translation>Режим всей системы</translation>
    </message>
    <message>
        <source>Every program, UDP and DNS too (needs quorvex-netd); from the next connect</source>
        <translation>Все программы, включая UDP и DNS (нужен quorvex-netd); со следующего подключения</translation>
    </message>
    <message>
        <source>On: every program&apos;s traffic goes through the VPN, the desktop proxy is left as it is; takes effect at the next connect</source>
        <translation>Вкл.: трафик всех программ идёт через VPN, прокси рабочего стола не меняется; действует со следующего подключения</translation>
    </message>
    <message>
        <source>V %1</source>
        <translation>Версия %1</translation>
    </message>
</context>
<context>
    <name>MaskWindow</name>
    <message>
        <source>Mask</source>
        <translation>Затемнение</translation>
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
        <translation>Закрыть</translation>
    </message>
    <message>
        <source>Closes this message without confirming it</source>
        <translation>Закрывает сообщение без подтверждения</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>Сообщение</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>ОК</translation>
    </message>
    <message>
        <source>Confirms this message and closes it</source>
        <translation>Подтверждает и закрывает сообщение</translation>
    </message>
</context>
<context>
    <name>PingPrompt</name>
    <message>
        <source>PING</source>
        <translation>Пинг</translation>
    </message>
    <message>
        <source>Run ping test?</source>
        <translation>Запустить проверку пинга?</translation>
    </message>
    <message>
        <source>Run ping test, detect the fastest server node in your area.</source>
        <translation>Проверка пинга найдёт самый быстрый сервер в вашем регионе.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Closes the prompt; no test runs</source>
        <translation>Закрывает запрос; проверка не запускается</translation>
    </message>
    <message>
        <source>Run Test</source>
        <translation>Проверить</translation>
    </message>
    <message>
        <source>Measures the latency of every server and shows the list</source>
        <translation>Измеряет задержку серверов и показывает список</translation>
    </message>
</context>
<context>
    <name>PrivacyPolicy</name>
    <message>
        <source>Last updated July 15, 2019</source>
        <translation>Обновлено 15 июля 2019 г.</translation>
    </message>
    <message>
        <source>Quorvex Privacy Policy</source>
        <translation>Политика конфиденциальности Quorvex</translation>
    </message>
    <message>
        <source>The full text; scroll to read on</source>
        <translation>Полный текст; прокрутите, чтобы читать дальше</translation>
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
        <translation>1. Что мы храним
Адрес e-mail вашего аккаунта, дату окончания подписки и идентификатор устройства, который не даёт посторонним пользоваться одним аккаунтом.

2. Чего мы не храним
Мы не записываем, какие сайты вы посещаете, и не сохраняем содержимое трафика, идущего через наши серверы.

3. На вашем компьютере
Клиент хранит аккаунт, под которым выполнен вход, в файле рядом с программой, доступном для чтения только вам, а пароль — в связке ключей рабочего стола, если она есть. Выход из аккаунта удаляет и то и другое.

4. Ваши настройки прокси
Пока VPN включён, клиент направляет настройки прокси рабочего стола в туннель и возвращает ваши собственные настройки при выключении, а после сбоя — при следующем запуске.

5. Связь с нами
Пишите нам через пункт «Связаться с нами» в клиенте.</translation>
    </message>
</context>
<context>
    <name>StartUp</name>
    <message>
        <source>Loading memory font error</source>
        <translation>Не удалось загрузить встроенный шрифт</translation>
    </message>
    <message>
        <source>Quorvex could not claim its per-user socket (%1): %2</source>
        <translation>Quorvex не смог занять свой сокет пользователя (%1): %2</translation>
    </message>
</context>
<context>
    <name>TermsOfService</name>
    <message>
        <source>Last updated July 15, 2019</source>
        <translation>Обновлено 15 июля 2019 г.</translation>
    </message>
    <message>
        <source>Quorvex Terms Of Service</source>
        <translation>Условия использования Quorvex</translation>
    </message>
    <message>
        <source>The full text; scroll to read on</source>
        <translation>Полный текст; прокрутите, чтобы читать дальше</translation>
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
        <translation>1. Сервис
Quorvex даёт владельцу аккаунта доступ к прокси-серверам подписки этого аккаунта. Бесплатные аккаунты могут пользоваться серверами, отмеченными как бесплатные; премиум-аккаунты — всеми серверами.

2. Ваш аккаунт
Никому не сообщайте свой пароль и сразу сообщите нам, если считаете, что вашим аккаунтом пользуется кто-то другой. Один аккаунт можно использовать на всех ваших собственных устройствах.

3. Добросовестное использование
Не используйте сервис, чтобы нарушать закон, атаковать другие сети или рассылать спам. Мы можем приостановить аккаунт, который так поступает.

4. Доступность
Мы тщательно обслуживаем серверы, но не можем обещать, что каждый сервер доступен в любой момент. Клиент сообщит, если сервером нельзя воспользоваться, и предложит выбрать другой.

5. Оплата и продление
Премиум-подписка действует до даты, указанной на странице аккаунта. Продление переносит эту дату.

6. Изменения
Мы можем изменить эти условия; дата выше указывает действующую редакцию.</translation>
    </message>
</context>
<context>
    <name>UpdaterWindow</name>
    <message>
        <source>Quorvex Update</source>
        <translation>Обновление Quorvex</translation>
    </message>
    <message>
        <source>Updating Quorvex</source>
        <translation>Обновление Quorvex</translation>
    </message>
    <message>
        <source>Downloading the new files.
Quorvex starts again when done.</source>
        <translation>Загружаются новые файлы.
По окончании Quorvex запустится снова.</translation>
    </message>
</context>
<context>
    <name>quorvex::update::CMainWnd</name>
    <message>
        <source>(%1%)</source>
        <translation>(%1 %)</translation>
    </message>
</context>
</TS>
