#pragma once
// Which links belong to the service itself. The web hand-off carries the account's password
// (sealed, but the service opens it), so it goes only to the service's own pages, never to a
// page that the service merely links to (adverts, notices pointing elsewhere).

#include <string>
#include <vector>

#include "service/remote_config.h"

namespace quorvex {

// The URLs whose origins are the service's own: its request URLs and web pages. The mirrors of
// "main.dat" and the download location are left out: they may sit on public file hosts.
std::vector<std::string> ServiceUrls(const CRemoteConfig& config);

// True when `url` is an http or https URL without user information whose scheme, host and
// port (the default one when none is written) are those of one of `service_urls`. A URL with
// characters that browsers and this check might read differently (backslashes, blanks,
// controls, anything outside printable ASCII) is never one.
bool IsServiceLink(const std::string& url, const std::vector<std::string>& service_urls);

}  // namespace quorvex
