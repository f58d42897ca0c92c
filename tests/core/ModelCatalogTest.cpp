/*
 * Tests ModelCatalog, which loads a model list XML from a path, from text or once from the working
 * directory. It stores model types keyed by id, the declared camera types, and cameras keyed by
 * model name. Test documents are assembled from a shared Class fixture and Camera snippets. A
 * camera takes its model type only from a Class section read earlier in the document, and the
 * camera's own PTZ and Stream elements override a copy of that type. Malformed XML leaves the
 * catalog unloaded, while missing or non-numeric attributes only fall back to zero or empty.
 */
#include "core/ModelCatalog.h"
#include "core/ModelListVersion.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>

#include "core/DeviceCommonInfo.h"

namespace orvane {
namespace {

// The shipped data file is located through the source directory macro defined by the build, so
// this test reads the real list from the source tree.
const std::string kShipped = std::string(ORVANE_SOURCE_DIR) + "/data/ModelList.xml";

// In this Class fixture id 1 appears twice and one type has no id, so only ids 1 and 2 survive.
// Type 1 carries a PTZ version and one stream, which lets later tests see camera overrides.
constexpr const char* kClass = R"(
  <Class>
    <ModelTypeList>
      <ModelType id="1"><Name>TorModel</Name><FriendlyName>Tor</FriendlyName><PTZ ver="2"/>
        <Stream><Channel ch="1"><Stream st="1" type="main" codec="H.264" name="S1">1920x1080</Stream></Channel></Stream>
      </ModelType>
      <ModelType id="1"><Name>Duplicate</Name></ModelType>
      <ModelType id="2"><Name>LunModel</Name></ModelType>
      <ModelType><Name>NoId</Name></ModelType>
    </ModelTypeList>
    <CameraTypeList><CameraType id="Box"/><CameraType id="Dome"/></CameraTypeList>
  </Class>)";

// Wraps a body in the root element the real file uses, although loading accepts any root name.
std::string Document(const std::string& body)
{
    return "<MorvexModel>" + body + "</MorvexModel>";
}

// Builds one Camera element. The extra text is inserted raw after the Model element, which is how
// tests add PTZ, Stream or name overrides.
std::string Camera(int id, const char* type, const char* cameraType, const char* model, const char* extra = "")
{
    return "<Camera id=\"" + std::to_string(id) + "\"><ModelType>" + type + "</ModelType><CameraType>" + cameraType +
           "</CameraType><Model name=\"" + model + "\"/>" + extra + "</Camera>";
}

TEST(ModelCatalog, ShippedListLoads)
{
    ModelCatalog catalog;
    ASSERT_TRUE(catalog.LoadFile(kShipped));
    EXPECT_TRUE(catalog.IsLoaded());
    EXPECT_EQ(catalog.FileName(), kShipped);
    EXPECT_EQ(catalog.CustomerName(), "Morvex");
    EXPECT_EQ(catalog.OnvifEnable(), 1);
    EXPECT_GE(catalog.Cameras().size(), 24u);
    // The shipped list says which version it is, so start-up can tell it from the user's copy.
    EXPECT_TRUE(CompareModelListVersions(catalog.Version(), "2.3.1.6").value_or(0) > 0) << catalog.Version();
    EXPECT_FALSE(catalog.Date().empty());

    // Every camera type the tree sorts by, and every family, is represented; every
    // camera resolves to a known family.
    std::set<std::string> cameraTypes, families;
    // Every camera must resolve through ModelTypeOf to a family that DeviceCommonInfo recognises,
    // and must end up with at least one stream.
    for (const auto& [name, camera] : catalog.Cameras()) {
        cameraTypes.insert(camera.cameraType);
        families.insert(camera.modelType.name);
        DeviceCommonInfo r;
        r.ModelType = catalog.ModelTypeOf(name);
        EXPECT_TRUE(r.IsKnownFamily()) << name;
        EXPECT_FALSE(camera.modelType.streams.empty()) << name;
    }
    EXPECT_EQ(cameraTypes, (std::set<std::string>{"AIO", "Box", "Dome", "NVR", "Server"}));
    EXPECT_EQ(families, (std::set<std::string>{"LunModel", "TorModel", "VekModel", "VekModel2", "VekNModel"}));
    // Each camera type used by a camera must also be declared in the catalog's CameraTypeIds.
    for (const auto& id : cameraTypes)
        EXPECT_EQ(catalog.CameraTypeIds().count(id), 1u);
}

TEST(ModelCatalog, ReadsEntriesAndOverrides)
{
    ModelCatalog catalog;
    // This list exercises one normal camera with overrides, one with aliases, a second camera of
    // an already stored model, a reused id, an unknown model type id, and an element that is not a
    // Camera.
    std::string cameras =
        "<Cameras>" +
        Camera(
            10, "1", "Box", "ABC-100",
            "<FrendlyName>Friendly</FrendlyName><PTZ ver=\"3\" enable=\"1\"/>"
            "<Stream><Channel ch=\"2\"><Stream st=\"4\" type=\"sub\" codec=\"MJPEG\" name=\"S4\">640x360</Stream></Channel></Stream>") +
        "<Camera id=\"11\"><ModelType>2</ModelType><CameraType>Dome</CameraType>"
        "<Model name=\"LUN-1\"><Alias name=\"LUN-1-W\" id=\"1\"/><Alias name=\"LUN-1-W\" id=\"2\"/><Alias name=\"LUN-1-X\" id=\"3\"/></Model></Camera>" +
        Camera(12, "1", "Dome", "ABC-100")   // second camera of the same model: ignored
        + Camera(10, "2", "AIO", "DUP-ID")   // repeated id: stored by name, the id keeps the first
        + Camera(13, "9", "NVR", "NO-TYPE")  // unknown model type id
        + "<NotACamera id=\"14\"><Model name=\"X\"/></NotACamera>" + "</Cameras>";
    // Class comes before Cameras, so the camera entries can resolve their model type ids.
    ASSERT_TRUE(
        catalog.LoadXML(Document("<Customer><Name>Acme</Name></Customer><Device><Onvif enable=\"1\"/></Device>" +
                                 std::string(kClass) + cameras)));

    EXPECT_EQ(catalog.CustomerName(), "Acme");
    EXPECT_EQ(catalog.OnvifEnable(), 1);
    ASSERT_EQ(catalog.ModelTypes().size(), 2u);  // duplicate id and id-less entry left out
    EXPECT_EQ(catalog.ModelTypes().at("1").name, "TorModel");
    EXPECT_EQ(catalog.ModelTypes().at("1").ptzVersion, 2);

    const CameraEntry* abc = catalog.FindCamera("ABC-100");
    ASSERT_NE(abc, nullptr);
    EXPECT_EQ(abc->id, 10);
    EXPECT_EQ(abc->friendlyName, "Friendly");
    // The camera's PTZ version 3 replaces the version 2 inherited from model type 1.
    EXPECT_EQ(abc->ptzVersion, 3);
    EXPECT_EQ(abc->ptzEnable, 1);
    EXPECT_EQ(abc->cameraType, "Box");             // the first camera of the model wins
    ASSERT_EQ(abc->modelType.streams.size(), 1u);  // the camera's streams replace the type's
    EXPECT_EQ(abc->modelType.streams[0].channel, 2);
    EXPECT_EQ(abc->modelType.streams[0].streams[0].codec, "MJPEG");
    EXPECT_EQ(abc->modelType.streams[0].streams[0].text, "640x360");
    EXPECT_EQ(catalog.ModelTypes().at("1").streams[0].channel, 1);  // the type itself is untouched

    const CameraEntry* lun = catalog.FindCamera("LUN-1");
    ASSERT_NE(lun, nullptr);
    // The repeated alias name "LUN-1-W" keeps its first id, "1", so the map holds two entries
    // rather than three.
    EXPECT_EQ(lun->modelAliases, (std::map<std::string, std::string>{{"LUN-1-W", "1"}, {"LUN-1-X", "3"}}));

    // Both ABC-100 and DUP-ID carry id 10, and the lookup by id returns the first of them.
    EXPECT_EQ(catalog.FindCameraById(10), abc);
    EXPECT_EQ(catalog.CameraTypeOf("DUP-ID"), "AIO");
    // Type id 9 is not in Class, so the family is empty while the camera type is still read from
    // the element.
    EXPECT_EQ(catalog.ModelTypeOf("NO-TYPE"), "");
    EXPECT_EQ(catalog.CameraTypeOf("NO-TYPE"), "NVR");
    EXPECT_EQ(catalog.ModelTypeOf("abc-100"), "");  // case-sensitive
    EXPECT_EQ(catalog.ModelTypeOf("X"), "");
    EXPECT_EQ(catalog.ModelTypeOf("LUN-1"), "LunModel");
}

TEST(ModelCatalog, CamerasBeforeClassHaveNoModelType)
{
    ModelCatalog catalog;
    // Here Class follows Cameras, so when camera A is read no model types exist yet. Its family
    // stays empty even after Class loads, while its camera type comes from its own element.
    ASSERT_TRUE(catalog.LoadXML(Document("<Cameras>" + Camera(1, "1", "Box", "A") + "</Cameras>" + kClass)));
    EXPECT_EQ(catalog.ModelTypeOf("A"), "");
    EXPECT_EQ(catalog.CameraTypeOf("A"), "Box");
}

TEST(ModelCatalog, MissingAttributesNeverStopLoading)
{
    ModelCatalog catalog;
    // Every element in this body lacks something: Onvif has no enable, the first camera has no id,
    // PTZ has no ver, and Channel has no ch. Another camera has the non-numeric id "abc", and its
    // Model holds a non-Alias child.
    std::string body = std::string(kClass) + "<Device><Onvif/></Device>" +
                       "<Cameras>"
                       "<Camera><ModelType>1</ModelType><Model name=\"NOID\"/><PTZ/>"
                       "<Stream><Channel><Stream>t</Stream></Channel></Stream></Camera>"
                       "<Camera id=\"5\"><ModelType>1</ModelType><Model/></Camera>"  // no name: skipped
                       "<Camera id=\"6\"><ModelType>1</ModelType></Camera>"          // no Model: skipped
                       "<Camera id=\"abc\"><ModelType>2</ModelType><Model name=\"BADID\"><A/></Model></Camera>" +
                       "</Cameras>";
    ASSERT_TRUE(catalog.LoadXML(Document(body)));
    // An Onvif element without enable reads as 0.
    EXPECT_EQ(catalog.OnvifEnable(), 0);
    const CameraEntry* noId = catalog.FindCamera("NOID");
    ASSERT_NE(noId, nullptr);
    // A missing id reads as 0, and the missing PTZ version and channel do the same, without
    // rejecting the camera.
    EXPECT_EQ(noId->id, 0);
    EXPECT_EQ(noId->ptzVersion, 0);
    EXPECT_EQ(noId->modelType.streams.at(0).channel, 0);
    EXPECT_EQ(noId->modelType.streams.at(0).streams.at(0).text, "t");
    EXPECT_EQ(catalog.ModelTypeOf("NOID"), "TorModel");
    EXPECT_EQ(catalog.ModelTypeOf("BADID"), "LunModel");
    // The <A/> child of Model is stored as an alias with an empty name, so any child of Model is
    // read as an alias.
    EXPECT_EQ(catalog.FindCamera("BADID")->modelAliases.count(""), 1u);
    EXPECT_EQ(catalog.ModelTypeOf(""), "");
    // Only NOID and BADID are stored, because the cameras with id 5 and 6 have no model name.
    EXPECT_EQ(catalog.Cameras().size(), 2u);
}

TEST(ModelCatalog, BadFilesLeaveItEmptyAndUnloaded)
{
    // The inputs are empty text, plain text, an unclosed document, and bytes that form no
    // document. Each one must fail.
    const char* bad[] = {"", "not xml", "<MorvexModel><Cameras><Camera id=\"1\">", "\xFF\xFE\x00"};
    for (const char* text : bad) {
        ModelCatalog catalog;
        EXPECT_FALSE(catalog.LoadXML(text)) << text;
        EXPECT_FALSE(catalog.IsLoaded());
        // After a failed load, lookups answer with empty strings instead of stale data.
        EXPECT_EQ(catalog.ModelTypeOf("TRN-B2120"), "");
    }
    ModelCatalog missing;
    EXPECT_FALSE(missing.LoadFile(std::string(ORVANE_BINARY_DIR) + "/no-such-ModelList.xml"));
    EXPECT_FALSE(missing.IsLoaded());

    // A truncated copy of the shipped file does not parse.
    std::ifstream in(kShipped, std::ios::binary);
    std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ModelCatalog truncated;
    // Cutting the shipped file in half ends it mid-document, which must fail to parse.
    EXPECT_FALSE(truncated.LoadXML(std::string_view(whole).substr(0, whole.size() / 2)));

    // Any root name and unknown sections are fine.
    ModelCatalog other;
    // The root element's name is not checked, and sections the catalog does not know are ignored.
    EXPECT_TRUE(other.LoadXML("<Other><Unknown/></Other>"));
    EXPECT_TRUE(other.Cameras().empty());
}

TEST(ModelCatalog, LoadsOnceFromTheWorkingDirectory)
{
    namespace fs = std::filesystem;
    // Load reads kFileName relative to the current directory, so the test switches into a scratch
    // directory under the build tree.
    fs::path dir = fs::path(ORVANE_BINARY_DIR) / "model-catalog-cwd";
    fs::create_directories(dir);
    fs::path previous = fs::current_path();
    fs::current_path(dir);
    {
        // Writes a valid one-camera list under the file name Load looks for.
        std::ofstream(ModelCatalog::kFileName.data())
            << Document(std::string(kClass) + "<Cameras>" + Camera(1, "1", "Box", "A") + "</Cameras>");
    }
    ModelCatalog catalog;
    // The recorded file name is the relative name, not an absolute path.
    EXPECT_TRUE(catalog.Load());
    EXPECT_EQ(catalog.FileName(), "ModelList.xml");
    {
        std::ofstream(ModelCatalog::kFileName.data()) << "broken";
    }
    EXPECT_TRUE(catalog.Load());  // loaded once: the changed file is not read again
    // The model type of A still comes from the first, valid load.
    EXPECT_EQ(catalog.ModelTypeOf("A"), "TorModel");
    ModelCatalog fresh;
    // A new catalog reads the now broken file and fails, which shows the file really changed on
    // disk.
    EXPECT_FALSE(fresh.Load());
    // The previous directory is restored before the scratch directory is removed, so later tests
    // do not run from a deleted directory.
    fs::current_path(previous);
    fs::remove_all(dir);
}

TEST(ModelListVersion, ComparesDottedNumbersAndRefusesWhatIsNoVersion)
{
    struct Case {
        const char* a;
        const char* b;
        std::optional<int> order;
    };
    // Components compare as numbers, so 1.10 follows 1.6 and 10 follows 9.9.9, and missing
    // trailing components count as zero. Empty text, a non-digit, an empty component, a trailing
    // dot and a ten-digit component all give no order.
    for (const Case& c :
         {Case{"2.3.1.7", "2.3.1.6", 1}, Case{"2.3.1.6", "2.3.1.10", -1}, Case{"2.3", "2.3.0.0", 0},
          Case{"10", "9.9.9", 1}, Case{"", "1", std::nullopt}, Case{"2.x", "2", std::nullopt},
          Case{"2..3", "2", std::nullopt}, Case{"2.3.", "2", std::nullopt}, Case{"1234567890", "1", std::nullopt}}) {
        EXPECT_EQ(CompareModelListVersions(c.a, c.b), c.order) << c.a << " vs " << c.b;
    }
}

TEST(ModelListVersion, StampIsReadFromTheRootOnly)
{
    // The root carries a namespace prefix and the stamp attributes, and a nested Class version
    // must not be taken as the stamp.
    const auto stamp = ReadModelListStampFromText("<x:MorvexModel xmlns:x='u' version='2.4' date='2027-01-02'>"
                                                  "<Class version='9'/></x:MorvexModel>");
    ASSERT_TRUE(stamp);
    EXPECT_EQ(stamp->version, "2.4");
    EXPECT_EQ(stamp->date, "2027-01-02");
    // An unterminated tag gives no stamp at all.
    EXPECT_FALSE(ReadModelListStampFromText("<MorvexModel"));
    // A root without attributes still yields a stamp, with an empty version.
    EXPECT_EQ(ReadModelListStampFromText("<MorvexModel/>")->version, "");
}

}  // namespace
}  // namespace orvane
