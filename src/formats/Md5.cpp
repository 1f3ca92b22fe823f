/*
 * Computes an MD5 digest through a GLib GChecksum, which the unique_ptr frees on every path out of
 * the function.
 */
#include "formats/Md5.h"

#include <glib.h>

#include <memory>

namespace ox::formats {

Md5Digest ComputeMd5(ByteSpan bytes) {
  const std::unique_ptr<GChecksum, decltype(&g_checksum_free)> checksum(
      g_checksum_new(G_CHECKSUM_MD5), &g_checksum_free);
  g_checksum_update(checksum.get(), bytes.data(), static_cast<gssize>(bytes.size()));
  Md5Digest digest{};
  gsize length = digest.size();
  g_checksum_get_digest(checksum.get(), digest.data(), &length);
  return digest;
}

}  // namespace ox::formats
