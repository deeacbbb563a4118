#pragma once
// The account commands of quorvex-cli: the client's sign-in flows against the
// subscription service, with the same "main.dat", "local.cfg" and settings as the window
// client. Passwords never come from the command line: a prompt without echo, standard input
// when it is not a terminal, or --password-file F.

int RunSignInCommand(int argc, char** argv);
int RunSignUpCommand(int argc, char** argv);
int RunSendCodeCommand(int argc, char** argv);
int RunResetPasswordCommand(int argc, char** argv);
int RunSignOutCommand(int argc, char** argv);
int RunServersCommand(int argc, char** argv);
int RunConfigCommand(int argc, char** argv);
