#pragma once

namespace orvane {

// Results of the COnvifManage operations, returned as plain ints. Callers test 0
// (success) and 10 (the device refused the credentials); the other values say why a
// call failed and are there for tests and diagnostics.
enum class OnvifResult : int {
    Ok = 0,
    NotOpened = 1,         // no Open yet, or the session was closed
    InvalidAddress = 2,    // the service address could not be split into host, port and path
    Unreachable = 3,       // name resolution, connect or send failed
    TimedOut = 4,          // connect or receive time-out
    Aborted = 5,           // CloseSocket or Close from another thread
    HttpError = 6,         // an HTTP status other than 200 without a SOAP fault in the body
    MalformedReply = 7,    // not a SOAP envelope, or the expected response element is missing
    Fault = 8,             // a SOAP fault other than a refused login
    NotSupported = 9,      // the device does not implement the operation
    NotAuthorized = 10,    // the device refused the credentials
    InvalidArgument = 11,  // an argument the client would not send (bad address, header-breaking text)
};

constexpr int ToInt(OnvifResult result)
{
    return static_cast<int>(result);
}

// A short English name for logs and test messages ("NotAuthorized").
const char* ToString(OnvifResult result);

}  // namespace orvane
