/*
 * Routes control requests for the simulator by splitting the path into segments and matching on
 * segment count, the first segment and the HTTP method. The body is parsed as JSON before any
 * routing, then handed to the simulator calls that add, change or act on devices. Every reply is a
 * pretty-printed JSON object. Failures carry an "error" text, and their status code depends on the
 * error message the simulator reports.
 */
#include "devsim/ControlApi.h"

#include "devsim/Simulator.h"

namespace orvane::devsim {
namespace {

using nlohmann::json;

// Bodies are indented by two spaces and end with a newline.
HttpResponse Json(int status, const json& body)
{
    HttpResponse response;
    response.status = status;
    response.SetHeader("Content-Type", "application/json");
    response.body = body.dump(2) + "\n";
    return response;
}

HttpResponse Error(int status, const std::string& message)
{
    return Json(status, {{"error", message}});
}

// Empty segments are dropped, so '/devices/', '//devices' and 'devices' all give ["devices"].
std::vector<std::string> Segments(const std::string& path)
{
    std::vector<std::string> out;
    std::string current;
    for (char c : path) {
        if (c == '/') {
            if (!current.empty())
                out.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        out.push_back(current);
    return out;
}

// The request body as JSON; an empty body is an empty object.
bool Body(const HttpRequest& request, json& out, std::string& error)
{
    if (request.body.empty()) {
        out = json::object();
        return true;
    }
    // With exceptions disabled, parse returns a discarded value on bad input instead of throwing.
    out = json::parse(request.body, nullptr, false);
    if (out.is_discarded()) {
        error = "the body is not JSON";
        return false;
    }
    return true;
}

// An absent key gives nullopt and leaves error untouched. A present but invalid value sets error
// and returns -1, so callers must test error rather than the value. The valid range is 0 to
// 86400000 ms (one day), which also fits in int.
std::optional<int> OptionalMs(const json& body, const char* key, std::string& error)
{
    if (!body.is_object() || !body.contains(key))
        return std::nullopt;
    if (!body[key].is_number_integer() || body[key].get<long long>() < 0 || body[key].get<long long>() > 86400000) {
        error = std::string("\"") + key + "\" must be a whole number of milliseconds";
        return -1;
    }
    return body[key].get<int>();
}

// Replies with the device's current status, or 404 when the id is unknown; status lets a create
// answer 201.
HttpResponse DeviceOrError(Simulator& simulator, const std::string& id, int status = 200)
{
    const auto device = simulator.Device(id);
    if (!device)
        return Error(404, "no device " + id);
    return Json(status, StatusToJson(*device));
}

// Maps the third path segment to a simulator action. Simulator errors that begin "no device"
// become 404, and any other failure becomes 409.
HttpResponse DeviceAction(Simulator& simulator, const std::string& id, const std::string& action, const json& body)
{
    std::string error;
    bool ok = false;
    if (action == "restart") {
        const auto ms = OptionalMs(body, "offline_ms", error);
        if (!error.empty())
            return Error(400, error);
        ok = simulator.Restart(id, ms, error);
    } else if (action == "reset") {
        ok = simulator.Reset(id, error);
    } else if (action == "factory-default") {
        ok = simulator.FactoryDefault(id, error);
    } else if (action == "offline") {
        const auto ms = OptionalMs(body, "offline_ms", error);
        if (!error.empty())
            return Error(400, error);
        // An offline action without offline_ms lasts 10000 ms.
        ok = simulator.SetOffline(id, ms.value_or(10000), error);
    } else {
        return Error(404, "unknown action " + action);
    }
    if (!ok)
        return Error(error.rfind("no device", 0) == 0 ? 404 : 409, error);
    return DeviceOrError(simulator, id);
}

}  // namespace

HttpResponse HandleControlRequest(const HttpRequest& request, Simulator& simulator)
{
    const std::vector<std::string> path = Segments(request.path);
    const std::string& method = request.method;
    json body;
    std::string error;
    // Because the body is parsed before routing, bad JSON gets 400 on every route, GET included.
    if (!Body(request, body, error))
        return Error(400, error);

    if (path.size() == 1 && path[0] == "health" && method == "GET")
        return Json(200, {{"ok", true}});
    if (path.size() == 1 && path[0] == "stats" && method == "GET")
        return Json(200, StatsToJson(simulator.Stats()));
    if (path.size() == 2 && path[0] == "counters" && path[1] == "reset" && method == "POST") {
        simulator.ResetCounters();
        return Json(200, {{"ok", true}});
    }
    if (path.empty() || path[0] != "devices")
        return Error(404, "no such route " + request.path);

    if (path.size() == 1 && method == "GET") {
        json devices = json::array();
        for (const DeviceStatus& status : simulator.Devices())
            devices.push_back(StatusToJson(status));
        return Json(200, {{"devices", devices}});
    }
    if (path.size() == 1 && method == "POST") {
        // No defaults object is passed here, so the body alone must describe the device, including
        // mac and ip.
        const auto spec = DeviceSpecFromJson(body, json(), error);
        if (!spec)
            return Error(400, error);
        if (!simulator.AddDevice(*spec, error))
            return Error(409, error);
        // The new device is looked up by the id derived from its MAC and returned with 201.
        return DeviceOrError(simulator, spec->Id(), 201);
    }
    if (path.size() == 2) {
        const std::string& id = path[1];
        if (method == "GET")
            return DeviceOrError(simulator, id);
        if (method == "DELETE") {
            if (!simulator.RemoveDevice(id, error))
                return Error(404, error);
            return Json(200, {{"removed", id}});
        }
        if (method == "PATCH") {
            // On PATCH, an unknown device gives 404 and a rejected field gives 400.
            if (!simulator.ModifyDevice(id, body, error))
                return Error(error.rfind("no device", 0) == 0 ? 404 : 400, error);
            return DeviceOrError(simulator, id);
        }
    }
    // POST /devices/<id>/<action>.
    if (path.size() == 3 && method == "POST")
        return DeviceAction(simulator, path[1], path[2], body);
    return Error(404, "no such route " + method + " " + request.path);
}

}  // namespace orvane::devsim
