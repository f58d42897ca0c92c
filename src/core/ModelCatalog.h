#pragma once

// The loaded model list ("ModelList.xml"): model types (family tags), camera
// types, streams and PTZ abilities of the maker's models, looked up by model name.
//
// Threads: load once on one thread (the owner's constructor); afterwards every
// const member may be called from any number of threads without a lock. A loaded
// catalog never loads again, so a replaced file takes effect at the next start.
//
// Loading never fails half-way: missing elements and attributes give empty text or
// 0, and an unreadable or malformed file leaves the catalog empty and unloaded.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

class CXML;
class XmlNode;

struct StreamEntry {
    std::int32_t stream = 0;  // attribute "st"
    std::string type;
    std::string codec;
    std::string name;
    std::string text;  // the element's text, e.g. a resolution
};

struct StreamChannel {
    std::int32_t channel = 0;  // attribute "ch"
    std::vector<StreamEntry> streams;
};

struct ModelTypeEntry {
    std::string id;
    std::string name;  // the family tag, such as "TorModel"
    std::string friendlyName;
    std::vector<StreamChannel> streams;
    std::int32_t ptzVersion = 0;
};

struct CameraEntry {
    std::int32_t id = 0;
    std::string modelTypeId;
    std::string cameraType;
    std::string modelName;  // the lookup key
    std::string friendlyName;
    std::int32_t ptzEnable = 0;
    std::int32_t ptzVersion = 0;
    ModelTypeEntry modelType;                         // copy of the entry named by modelTypeId; empty when none
    std::map<std::string, std::string> modelAliases;  // alias name -> alias id
};

class ModelCatalog {
public:
    static constexpr std::string_view kFileName = "ModelList.xml";

    // Loads `path` (empty: kFileName in the current directory) into a catalog to share
    // read-only; a missing or broken file gives an empty catalog (devices are still found).
    static std::shared_ptr<const ModelCatalog> LoadShared(const std::string& path);

    // Reads kFileName from the current directory. True at once when already loaded.
    bool Load();
    // The same rules for another file, and for text in memory (a downloaded list).
    bool LoadFile(const std::string& path);
    bool LoadXML(std::string_view text);

    // The family tag of the model, or empty text when unknown. Case-sensitive.
    std::string ModelTypeOf(std::string_view modelName) const;
    // "Box", "Dome", "AIO", "Server", "NVR" or whatever the file says; empty when unknown.
    std::string CameraTypeOf(std::string_view modelName) const;

    const CameraEntry* FindCamera(std::string_view modelName) const;
    const CameraEntry* FindCameraById(std::int32_t id) const;

    bool IsLoaded() const { return loaded_; }
    std::int32_t OnvifEnable() const { return onvifEnable_; }
    const std::string& CustomerName() const { return customerName_; }
    const std::string& FileName() const { return fileName_; }
    // The root element's "version" and "date" attributes (see ModelListVersion.h);
    // empty when the list has none.
    const std::string& Version() const { return version_; }
    const std::string& Date() const { return date_; }
    const std::map<std::string, ModelTypeEntry>& ModelTypes() const { return modelTypes_; }
    const std::map<std::string, std::string>& CameraTypeIds() const { return cameraTypeIds_; }
    const std::map<std::string, CameraEntry, std::less<>>& Cameras() const { return cameras_; }

private:
    void Parse(const CXML& xml);
    void ReadModelTypes(const CXML& xml, const XmlNode& list);
    void ReadCamera(const CXML& xml, const XmlNode& camera);

    bool loaded_ = false;
    std::int32_t onvifEnable_ = 0;
    std::string customerName_;
    std::string fileName_;
    std::string version_;
    std::string date_;
    std::map<std::string, ModelTypeEntry> modelTypes_;
    std::map<std::string, std::string> cameraTypeIds_;
    std::map<std::string, CameraEntry, std::less<>> cameras_;  // by model name
    std::map<std::int32_t, std::string> cameraNamesById_;      // id -> model name
};

}  // namespace orvane
