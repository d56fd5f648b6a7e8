/*
 * Registers the url field for reflection, with a constructor defaulting to an empty path.
 */
#include "nme/net/URLRequest.h"

namespace nme::net {

BRIM_REFLECT(URLRequest, "nme.net.URLRequest") {
    r.field("url", &URLRequest::url).constructor<std::string>({""});
}

}  // namespace nme::net
