#pragma once

#include "devsim/HttpMessage.h"

// The control channel: JSON over HTTP on 127.0.0.1 (docs/devsim.md lists the routes).
namespace orvane::devsim {

class Simulator;

HttpResponse HandleControlRequest(const HttpRequest& request, Simulator& simulator);

}  // namespace orvane::devsim
