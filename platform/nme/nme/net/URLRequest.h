#pragma once

#include <string>

#include "rt/Reflect.h"

namespace nme::net {

// A file to load, named by its path.
class URLRequest : public rt::Object {
    BRIM_CLASS(URLRequest, rt::Object)
public:
    explicit URLRequest(std::string url_ = "") : url(std::move(url_)) {}

    std::string url;
};

}  // namespace nme::net
