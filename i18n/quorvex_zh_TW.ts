<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW">
<context>
    <name>CMainWnd</name>
    <message>
        <source>The connection failed: the service could not be reached or gave no usable answer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quorvex</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Free Servers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The Fastest Server</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connect</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>VPN is On</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1ms</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send Verification code</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>VIP Account</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Free Account</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>End at: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy successful</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sign in/Sign out</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to update, please check if the update program exists！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 B/s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 KiB/s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 MiB/s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show Main Window</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exit Quorvex</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server seems unreachable</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server seems unreachable: data goes out but nothing comes back. Choose another server.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Up %1  Down %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>System language</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CMessageBoxErrorWnd</name>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CServerListView</name>
    <message>
        <source>Free Servers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connects to the best free server</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The Fastest Server</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connects to the fastest server</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fold %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shows or hides the entries of %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shows or hides the servers of %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connects to this server</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shows or hides the countries of %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CoreTexts</name>
    <message>
        <source>The selected node is not available,please re-select</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>VPN is Off</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Check the network, please open it again!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Check the network and re-login!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Check the network and re-register!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Check the network and resend!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The local HTTP proxy could not be started.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LoadWindow</name>
    <message>
        <source>Loading</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Menu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Opens the side menu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Go Premium</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Opens the purchase page in the web browser</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Minimise</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Minimises the window</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hides the window; Quorvex keeps running in the tray</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>VPN is Off</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connect</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Switches the VPN on or off</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select Location</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shows the server list to choose where to connect</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server seems unreachable: data goes out but nothing comes back.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose another server</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shows the server list</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Notice</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Opens the notice in the web browser</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Advert</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Opens the offer in the web browser</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close advert</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hides the advert strip</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Closes this page and returns to the main view</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Account picture</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Opens the account page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sign in/Sign out</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Signs in, or opens the account page when signed in</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Free account</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The kind of the account; opens the account page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Account</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Account details</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Global Mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All network links via VPN</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>On: all network links go through the VPN; off: the PAC list decides</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Help Center</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Opens the help pages</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Live Chat</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Opens the support chat</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Terms of Service</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shows the terms of service</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Share Quorvex</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shows the invitation text of the account</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shows the version of Quorvex</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your Subscription</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>For all devices</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Renew</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Opens the purchase page to renew</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invite friends to sign up and try Quorvex for free.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter url</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copies the invitation text to the clipboard</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sign Out</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Signs out and forgets the saved account</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ping test</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Measures the latency of every server</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SELECT LOCATION</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search for country or city</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lists the servers whose name contains the text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ends the search and returns to the server tabs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recommend</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shows the recommended servers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shows every server by region</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Streaming</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shows the servers for video streaming</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Run ping test?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Run ping test, detect the fastest server node in your area.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Closes this page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Run Test</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connection Failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Check that your network works.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose another server.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Try again in a moment.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Contact us if it keeps failing.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Contact Us</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Back</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Returns to the main view</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Retry</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connects again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sign In</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shows the sign-in form</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sign Up</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shows the sign-up form</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Forgot password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The form that resets a forgotten password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Closes the sign-in page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your Email</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Type the e-mail address of the account</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Type the password; it is not shown</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Forgot?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Resets a forgotten password with a code sent by e-mail</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Signs in</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Create a Quorvex Account</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Create Account</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Creates the account and signs in</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Already have an account Sign in</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please enter your email</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Verification Code</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Type the code that was sent by e-mail</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send Verification code</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sends a verification code to the e-mail address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Type the new password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Submit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sets the new password with the code</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remember your password?Sign In</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>By clicking Sign In,you agree to our </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Privacy Policy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shows the privacy policy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>and</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Upgrade the latest version for a more secure and stable web service.Upgrade the latest version</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>V 2.0.2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quorvex Terms Of Service</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quorvex Privacy Policy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quorvex</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Privacy Fast Safety</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Upgrade the latest version for a more secure and stable service.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keeps this version for now</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Installs the latest version and restarts Quorvex</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Language</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Chooses the language of Quorvex; the choice is kept</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MaskWindow</name>
    <message>
        <source>Mask</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MsgboxErrorWnd</name>
    <message>
        <source>Quorvex</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Closes this message without confirming it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Message</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Confirms this message and closes it</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PingPrompt</name>
    <message>
        <source>PING</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Run ping test?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Run ping test, detect the fastest server node in your area.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Closes the prompt; no test runs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Run Test</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Measures the latency of every server and shows the list</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PrivacyPolicy</name>
    <message>
        <source>Last updated July 15, 2019</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quorvex Privacy Policy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The full text; scroll to read on</source>
        <translation type="unfinished"></translation>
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
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TermsOfService</name>
    <message>
        <source>Last updated July 15, 2019</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quorvex Terms Of Service</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The full text; scroll to read on</source>
        <translation type="unfinished"></translation>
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
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UpdaterWindow</name>
    <message>
        <source>Quorvex Update</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Updating Quorvex</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Downloading the new files.
Quorvex starts again when done.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>quorvex::update::CMainWnd</name>
    <message>
        <source>(%1%)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
