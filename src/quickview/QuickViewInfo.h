#pragma once

// What the quick view shows of one device: who it is, its channels and their streams
// (media profiles for ONVIF devices), its ports, and where its still pictures are.

#include <string>
#include <utility>
#include <vector>

namespace orvane {

struct QuickViewStream {
    int number = 0;
    std::string name;
    std::string codec;
    std::string resolution;  // "1920x1080"
    std::string detail;      // "25 fps, 4096 kbit/s"
};

struct QuickViewChannel {
    int number = 0;
    std::string name;  // "Channel 1", "Media profiles"
    std::vector<QuickViewStream> streams;
    std::string pictureUrl;  // empty: the device offers no still picture
};

struct QuickViewInfo {
    std::vector<std::pair<std::string, std::string>> identity;  // ("Model", "VK-1"), ...
    std::vector<QuickViewChannel> channels;
    std::vector<std::pair<std::string, int>> ports;  // ("HTTP", 80), ...
};

}  // namespace orvane
