#pragma once

#include <asio/ssl/context.hpp>

#include <memory>
#include <string>

namespace orvane::devsim {

// A TLS server context with a fresh self-signed certificate (P-256 key), made at start
// so no key ever sits in the repository. Clients connect with verification off.
std::unique_ptr<asio::ssl::context> MakeSelfSignedTlsContext(std::string& error);

}  // namespace orvane::devsim
