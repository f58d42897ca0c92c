// Any bytes as a model list: loading must end with a clear result, never a crash,
// and the lookups the finder and checker make must answer.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/CXML.h"
#include "core/ModelCatalog.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);

    orvane::ModelCatalog catalog;
    if (catalog.LoadXML(text)) {
        for (const auto& [name, camera] : catalog.Cameras()) {
            (void)catalog.ModelTypeOf(name);
            (void)catalog.CameraTypeOf(name);
            (void)catalog.FindCameraById(camera.id);
        }
        (void)catalog.ModelTypeOf("TRN-B2120");
    }

    // The same document through the queries the discovery parser writes.
    orvane::CXML xml;
    if (xml.LoadXML(text)) {
        orvane::XmlNode root = xml.GetRoot();
        (void)root.Text();
        (void)root.Attributes();
        (void)xml.GetChildText(xml.GetChild(root, "Class"), "ModelTypeList", "id=1");
        (void)xml.SelectSingleNode("//Camera[@id='1']/Model/@name");
        (void)xml.SelectSingleNode("/MorvexModel/Cameras/Camera");
    }
    return 0;
}
