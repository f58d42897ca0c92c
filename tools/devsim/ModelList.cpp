/*
 * Loads camera model entries from an XML model list with pugixml and also supplies a fixed
 * fallback list. Elements are matched by local name, so namespace prefixes do not matter. Family
 * names come from the model types in the Class section and are joined to cameras by type id.
 */
#include "devsim/ModelList.h"

#include <pugixml.hpp>

#include <cstring>
#include <map>
#include <set>

namespace orvane::devsim {
namespace {

// Example: "ns:Camera" gives "Camera"; a name without a colon is returned unchanged.
const char* LocalName(const pugi::xml_node& node)
{
    const char* name = node.name();
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

// Returns a null node when nothing matches. In pugixml, calls on a null node yield empty results,
// so lookups can be chained without checks.
pugi::xml_node Child(const pugi::xml_node& parent, const char* localName)
{
    for (pugi::xml_node child : parent.children())
        if (child.type() == pugi::node_element && std::strcmp(LocalName(child), localName) == 0)
            return child;
    return {};
}

std::string Text(const pugi::xml_node& node)
{
    return node.child_value();
}

}  // namespace

std::vector<ModelEntry> LoadModelList(const std::string& path, std::string& error)
{
    pugi::xml_document document;
    const pugi::xml_parse_result result = document.load_file(path.c_str());
    if (!result) {
        error = "cannot read model list " + path + ": " + result.description();
        return {};
    }
    std::map<std::string, std::string> familyById;
    std::set<std::string> seen;
    std::vector<ModelEntry> models;
    // Cameras are joined only against families read before them, so a Class section placed after
    // Cameras supplies no families.
    for (pugi::xml_node section : document.document_element().children()) {
        const std::string name = LocalName(section);
        if (name == "Class") {
            for (pugi::xml_node type : Child(section, "ModelTypeList").children()) {
                if (type.type() != pugi::node_element)
                    continue;
                familyById.emplace(type.attribute("id").value(), Text(Child(type, "Name")));
            }
        } else if (name == "Cameras") {
            for (pugi::xml_node camera : section.children()) {
                if (std::strcmp(LocalName(camera), "Camera") != 0)
                    continue;
                ModelEntry entry;
                entry.model = Child(camera, "Model").attribute("name").value();
                // Cameras without a model name are skipped, and for a repeated name only the first
                // entry is kept.
                if (entry.model.empty() || !seen.insert(entry.model).second)
                    continue;
                const auto family = familyById.find(Text(Child(camera, "ModelType")));
                if (family != familyById.end())
                    entry.family = family->second;
                entry.cameraType = Text(Child(camera, "CameraType"));
                models.push_back(std::move(entry));
            }
        }
    }
    // A readable file with no usable cameras also sets error and returns the empty list.
    if (models.empty())
        error = "model list " + path + " names no cameras";
    return models;
}

std::vector<ModelEntry> BuiltInModels()
{
    return {
        {"TR-1100", "TorModel", "Box"},   {"TR-1220D", "TorModel", "Dome"}, {"VK-2100", "VekModel", "Box"},
        {"VK-2310D", "VekModel", "Dome"}, {"VK2-3100", "VekModel2", "AIO"}, {"VK2-3400S", "VekModel2", "Server"},
        {"LN-510", "LunModel", "Dome"},   {"LN-540B", "LunModel", "Box"},   {"VN-8016", "VekNModel", "NVR"},
        {"VN-8004", "VekNModel", "NVR"},
    };
}

}  // namespace orvane::devsim
