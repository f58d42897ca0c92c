/*
 * Reads the model list XML into look-up maps keyed by model name, camera id and model-type id.
 * LoadFile and LoadXML parse once and then set loaded_; any later load returns true without
 * reading. Parse walks the root's sections in document order. Each Camera copies its model-type
 * entry at the moment it is read, so the catalog is filled in one pass and only read afterwards.
 */
#include "core/ModelCatalog.h"

#include "core/CXML.h"

namespace orvane {

namespace {

// A missing attribute is handed to ParseDecimalInt as empty text.
std::int32_t IntAttribute(const XmlNode& node, std::string_view name)
{
    return ParseDecimalInt(node.Attribute(name).value_or(std::string{}));
}

std::string TextAttribute(const XmlNode& node, std::string_view name)
{
    return node.Attribute(name).value_or(std::string{});
}

// Each child of the Stream element counts as a channel and each grandchild as one stream in it;
// element names are not checked at either level.
std::vector<StreamChannel> ReadStreams(const XmlNode& stream)
{
    std::vector<StreamChannel> channels;
    for (const XmlNode& channelNode : stream.Children()) {
        StreamChannel channel;
        channel.channel = IntAttribute(channelNode, "ch");
        for (const XmlNode& streamNode : channelNode.Children()) {
            StreamEntry entry;
            entry.stream = IntAttribute(streamNode, "st");
            entry.type = TextAttribute(streamNode, "type");
            entry.codec = TextAttribute(streamNode, "codec");
            entry.name = TextAttribute(streamNode, "name");
            entry.text = streamNode.Text();
            channel.streams.push_back(std::move(entry));
        }
        channels.push_back(std::move(channel));
    }
    return channels;
}

}  // namespace

// The load result is dropped: a failed load still returns a catalog, empty and with IsLoaded
// false, which callers treat as an empty list.
std::shared_ptr<const ModelCatalog> ModelCatalog::LoadShared(const std::string& path)
{
    auto catalog = std::make_shared<ModelCatalog>();
    if (path.empty())
        catalog->Load();
    else
        catalog->LoadFile(path);
    return catalog;
}

bool ModelCatalog::Load()
{
    return LoadFile(std::string(kFileName));
}

bool ModelCatalog::LoadFile(const std::string& path)
{
    // Once anything has loaded, a later call for any file or text does nothing and returns true,
    // so the first successful source stays.
    if (loaded_)
        return true;
    CXML xml;
    if (!xml.LoadFile(path))
        return false;
    Parse(xml);
    // Set only on success; LoadXML never sets it, so a catalog loaded from text keeps an empty
    // file name.
    fileName_ = path;
    loaded_ = true;
    return true;
}

bool ModelCatalog::LoadXML(std::string_view text)
{
    if (loaded_)
        return true;
    CXML xml;
    if (!xml.LoadXML(text))
        return false;
    Parse(xml);
    loaded_ = true;
    return true;
}

void ModelCatalog::Parse(const CXML& xml)
{
    // Document order matters: a camera copies its model type when it is read, so
    // the Class element has to come before the Cameras that refer to it.
    version_ = TextAttribute(xml.GetRoot(), "version");
    date_ = TextAttribute(xml.GetRoot(), "date");
    for (const XmlNode& section : xml.GetRoot().Children()) {
        const std::string name = section.BaseName();
        // Unknown sections are ignored. A repeated Customer section overwrites the earlier name,
        // and a repeated Device section overwrites onvifEnable_ only when it has an Onvif child.
        // Repeated Class sections add to the maps, and earlier ids are kept.
        if (name == "Customer") {
            customerName_ = xml.GetChildText(section, "Name");
        } else if (name == "Device") {
            if (XmlNode onvif = xml.GetChild(section, "Onvif"))
                onvifEnable_ = IntAttribute(onvif, "enable");
        } else if (name == "Class") {
            ReadModelTypes(xml, xml.GetChild(section, "ModelTypeList"));
            for (const XmlNode& type : xml.GetChild(section, "CameraTypeList").Children()) {
                std::string id = TextAttribute(type, "id");
                // Each camera type id maps to itself, so the map serves as a set of known ids; a
                // repeated id keeps one entry.
                cameraTypeIds_.emplace(id, id);
            }
        } else if (name == "Cameras") {
            for (const XmlNode& camera : section.Children()) {
                if (camera.BaseName() == "Camera")
                    ReadCamera(xml, camera);
            }
        }
    }
}

void ModelCatalog::ReadModelTypes(const CXML& xml, const XmlNode& list)
{
    for (const XmlNode& node : list.Children()) {
        ModelTypeEntry entry;
        // Without an id nothing can refer to the entry; storing it under the empty id
        // would hand it to every camera that names no model type.
        auto id = node.Attribute("id");
        if (!id || id->empty())
            continue;
        entry.id = *id;
        entry.name = xml.GetChildText(node, "Name");
        entry.friendlyName = xml.GetChildText(node, "FriendlyName");
        if (XmlNode ptz = xml.GetChild(node, "PTZ"))
            entry.ptzVersion = IntAttribute(ptz, "ver");
        if (XmlNode stream = xml.GetChild(node, "Stream"))
            entry.streams = ReadStreams(stream);
        modelTypes_.emplace(entry.id, std::move(entry));  // the first entry of an id stays
    }
}

void ModelCatalog::ReadCamera(const CXML& xml, const XmlNode& node)
{
    CameraEntry camera;
    camera.id = IntAttribute(node, "id");
    camera.modelTypeId = xml.GetChildText(node, "ModelType");
    camera.cameraType = xml.GetChildText(node, "CameraType");
    camera.friendlyName = xml.GetChildText(node, "FrendlyName");
    if (XmlNode model = xml.GetChild(node, "Model")) {
        camera.modelName = TextAttribute(model, "name");
        for (const XmlNode& alias : model.Children())
            camera.modelAliases.emplace(TextAttribute(alias, "name"), TextAttribute(alias, "id"));
    }
    if (XmlNode ptz = xml.GetChild(node, "PTZ")) {
        camera.ptzVersion = IntAttribute(ptz, "ver");
        camera.ptzEnable = IntAttribute(ptz, "enable");
    }
    // The model type is copied, not referenced, so a ModelTypeList read after this camera never
    // reaches it. An unknown or empty id leaves the default, empty entry.
    if (auto type = modelTypes_.find(camera.modelTypeId); type != modelTypes_.end())
        camera.modelType = type->second;
    // The camera's own Stream element replaces the streams of the copied model type; the rest of
    // the copied entry is kept.
    if (XmlNode stream = xml.GetChild(node, "Stream"))
        camera.modelType.streams = ReadStreams(stream);

    // A camera without a model name can never be looked up; skip it rather than
    // let it answer for devices that report no model.
    if (camera.modelName.empty() || cameras_.count(camera.modelName) > 0)
        return;  // the first camera of a model name wins
    // Reached only when the model name is new, so this map and cameras_ gain entries together. A
    // repeated camera id keeps the first name stored under it.
    cameraNamesById_.emplace(camera.id, camera.modelName);
    std::string key = camera.modelName;
    cameras_.emplace(std::move(key), std::move(camera));
}

const CameraEntry* ModelCatalog::FindCamera(std::string_view modelName) const
{
    auto it = cameras_.find(modelName);
    return it == cameras_.end() ? nullptr : &it->second;
}

const CameraEntry* ModelCatalog::FindCameraById(std::int32_t id) const
{
    auto it = cameraNamesById_.find(id);
    // Two look-ups, from id to model name and then from name to camera. ReadCamera fills both maps
    // together, so an id that is found always finds its camera.
    return it == cameraNamesById_.end() ? nullptr : FindCamera(it->second);
}

std::string ModelCatalog::ModelTypeOf(std::string_view modelName) const
{
    const CameraEntry* camera = FindCamera(modelName);
    // An unknown model and a known model whose model type was empty both give empty text.
    return camera ? camera->modelType.name : std::string{};
}

std::string ModelCatalog::CameraTypeOf(std::string_view modelName) const
{
    const CameraEntry* camera = FindCamera(modelName);
    return camera ? camera->cameraType : std::string{};
}

}  // namespace orvane
