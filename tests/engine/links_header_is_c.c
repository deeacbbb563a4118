/* links.h is the engine's interface for hosts in any language: it must compile as plain C
   (C++-only records live in links/route_manager.h). This file is compiled with the tests. */
#include "links/links.h"

int32_t (*const linksStartService)(const char*, const char*, int32_t) = StartLocalSocksService;
