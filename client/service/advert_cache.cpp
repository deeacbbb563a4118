/*
 * Turns the image URLs of adverts into local files, downloading only those not yet present. The
 * file name alone decides whether an image is cached, so URLs with the same last part share one
 * file.
 */
#include "service/advert_cache.h"

#include "common/files.h"
#include "service/http_client.h"

namespace quorvex {

std::string AdvertImageName(const std::string& img) {
  const size_t cut = img.find_last_of("/\\");
  const std::string name = cut == std::string::npos ? img : img.substr(cut + 1);
  if (name.empty() || name == "." || name == ".." || name.find('\0') != std::string::npos) return {};
  return name;
}

std::vector<std::string> CacheAdvertImages(const std::string& dir, const std::vector<CAdvertEntry>& adverts) {
  std::vector<std::string> images;
  for (const CAdvertEntry& advert : adverts) {
    const std::string name = AdvertImageName(advert.img);
    if (name.empty()) continue;
    const std::string path = dir + "cache/" + name;
    if (!FileExists(path)) {
      CHttpClient client;
      if (client.Init()) {
        std::string response;
        const int status = client.Perform(advert.img, CHttpClient::kGet, path, response);
        // An error page left here would pass for the cached image on the next call.
        if (status < 200 || status > 300) DeleteFileAt(path);
      }
    }
    if (FileExists(path)) images.push_back(path);
  }
  return images;
}

}  // namespace quorvex
