// The real flow-computer plug-in, loaded from the build tree by the host's
// loader: what it registers, what it exports, and its objects in host hands.
#include <dlfcn.h>
#include <elf.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <cxxabi.h>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/translation.h>

#include "common/plugin/zemUnitInterfaces.h"
#include "common/plugin/zemUnitType.h"
#include "comms/zemNetworkComms.h"
#include "comms/zemUnitManager.h"
#include "host/zemCallbackImplementation.h"
#include "host/zemPluginLoader.h"
#include "views/zemLogDataView.h"
#include "views/zemRWBufferView.h"
#include "zemFakeMainCallback.h"
#include "zemSimSystemInfoBuilder.h"
#include "zemSimTcpServer.h"
#include "zemSimUnit.h"
#include "zemTestPaths.h"
#include "zemTestSupport.h"

namespace
{
// Host services that register unit types in the host's own registry.
class RegisteringServices : public zemFakeMainCallback
{
public:
    // Passes the registration on to the host's registry, where the tests look the type up through
    // zemUnitManager, and counts the calls made through this object.
    zemUnitType* RegisterUnitType(wxString displayName, wxString className, unsigned short typeId) override
    {
        ++registrations;
        return zemUnitManager::RegisterUnitType(displayName, className, typeId);
    }
    int registrations = 0;
};

// What dynamic_cast checks: whether `base` is among the bases of `derived`,
// compared by the runtime's type_info equality.
bool HasBase(const std::type_info& derived, const std::type_info& base)
{
    // A class counts as its own base, which is also where a successful search ends. Type
    // information from host and plug-in may sit at different addresses, so it is compared with ==
    // and not by pointer.
    if (derived == base)
        return true;
    // The C++ ABI describes a class with one plain public base by __si_class_type_info and other
    // sets of bases by __vmi_class_type_info. A class without bases is neither, so the search ends
    // with false there.
    if (auto* si = dynamic_cast<const abi::__si_class_type_info*>(&derived))
        return HasBase(*si->__base_type, base);
    if (auto* vmi = dynamic_cast<const abi::__vmi_class_type_info*>(&derived))
        for (unsigned i = 0; i < vmi->__base_count; ++i)
            if (HasBase(*vmi->__base_info[i].__base_type, base))
                return true;
    return false;
}

// The defined global and weak symbols of an ELF module's dynamic table,
// with whether each is a function.
std::vector<std::pair<std::string, bool>> ExportedSymbols(const wxString& path)
{
    // Stays empty when the file cannot be parsed as a 64-bit ELF module; the caller therefore
    // checks for an empty result before it judges the names.
    std::vector<std::pair<std::string, bool>> out;
    const std::vector<unsigned char> file = zemReadBytes(path);
    // Compares with what is left after the offset instead of adding, so large values cannot wrap.
    // In a file of 100 bytes, offset 90 with size 20 fails because 20 is more than the remaining
    // 10. The first comparison keeps the subtraction from going below zero.
    auto fits = [&](uint64_t offset, uint64_t size) { return offset <= file.size() && size <= file.size() - offset; };
    if (!fits(0, sizeof(Elf64_Ehdr)))
        return out;
    Elf64_Ehdr header;
    std::memcpy(&header, file.data(), sizeof header);
    // The entry size must equal the structure's, because the section table is copied below as one
    // array. The count is widened to 64 bits before the multiplication so the product cannot
    // overflow.
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_shentsize != sizeof(Elf64_Shdr) ||
        !fits(header.e_shoff, uint64_t(header.e_shnum) * sizeof(Elf64_Shdr)))
        return out;
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    std::memcpy(sections.data(), file.data() + header.e_shoff, sections.size() * sizeof(Elf64_Shdr));
    for (const Elf64_Shdr& table : sections)
    {
        // sh_link of a dynamic symbol table is the index of the section that holds its names, so
        // it is checked against the section count before it is used as an index.
        if (table.sh_type != SHT_DYNSYM || table.sh_link >= sections.size() || !fits(table.sh_offset, table.sh_size))
            continue;
        const Elf64_Shdr& strings = sections[table.sh_link];
        if (!fits(strings.sh_offset, strings.sh_size))
            continue;
        for (uint64_t i = 0; i < table.sh_size / sizeof(Elf64_Sym); ++i)
        {
            Elf64_Sym sym;
            std::memcpy(&sym, file.data() + table.sh_offset + i * sizeof(Elf64_Sym), sizeof sym);
            const int binding = ELF64_ST_BIND(sym.st_info);
            // Skips symbols the module imports and those local to it. The name offset is checked
            // here too, since the length limit below subtracts it from the size of the name table.
            if (sym.st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK) ||
                sym.st_name >= strings.sh_size)
                continue;
            const char* name = reinterpret_cast<const char*>(file.data() + strings.sh_offset + sym.st_name);
            // strnlen stops at the end of the name table even when a name has no terminating zero.
            out.emplace_back(std::string(name, strnlen(name, strings.sh_size - sym.st_name)),
                             ELF64_ST_TYPE(sym.st_info) == STT_FUNC);
        }
    }
    return out;
}

// Runs each test on its own copy of the plug-in. SetUp only copies the file; the test calls Load()
// itself, so it can first add a second copy or a message catalogue to the folder. TearDown then
// empties the registry and unloads.
class FlowComputerPluginTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ::chmod(dir.Path().fn_str(), 0700);
        ASSERT_TRUE(wxCopyFile(zemTestPluginDir() + "/zemConfig-varQ-FC.so", dir.Path() + "/zemConfig-varQ-FC.so"));
        ::chmod((dir.Path() + "/zemConfig-varQ-FC.so").fn_str(), 0700);
    }
    void Load()
    {
        loader.reset(new wxPluginEnumerator());
        // The folder and the factory have to be in place before LoadFrom(), because the plug-ins
        // are loaded and ask for their services during that call.
        loader->SetProgramDir(dir.Path());
        loader->SetServicesFactory([this](const wxString&) {
            // Keeps only the newest object within reach: after two plug-ins have loaded, this is
            // the one made for the second. servicesMade tells how many there were.
            pluginServices = new RegisteringServices();
            ++servicesMade;
            return pluginServices;
        });
        loader->LoadFrom(dir.Path());
    }
    void TearDown() override
    {
        // The creators live in the plug-in: release them before it unloads.
        zemUnitManager::Shutdown();
        loader.reset();
    }

    zemUnitType* FlowComputerType()
    {
        // Searches by class name, which stays the same when a catalogue translates the display
        // name. The result is null if the plug-in did not register, and the first match if there
        // are several.
        for (zemUnitType* type : zemUnitManager::GetUnitTypes())
            if (type->GetClassName() == "zemFlowComputer")
                return type;
        return nullptr;
    }

    // scoped is built with the address of hostServices, so hostServices has to be declared before
    // it: members are constructed in this order and destroyed in reverse.
    zemFakeMainCallback hostServices;
    zemScopedMainCallback scoped{&hostServices};
    zemTempDir dir;
    RegisteringServices* pluginServices = nullptr;
    int servicesMade = 0;
    std::unique_ptr<wxPluginEnumerator> loader;
};
} // namespace

TEST_F(FlowComputerPluginTest, Load_RegistersTheFlowComputerWithItsVersion)
{
    Load();
    ASSERT_EQ(1u, loader->Plugins().size()) << (loader->Refusals().empty() ? "" : loader->Refusals()[0]);
    EXPECT_EQ(&hostServices, zemGetMainCallback()); // the plug-in set only its own pointer
    EXPECT_EQ(1, pluginServices->registrations);

    const zemPluginInfo& info = loader->Plugins()[0]->info;
    EXPECT_EQ(16u, info.recordSize);
    EXPECT_EQ(std::u16string(u"0.9.0.0"), std::u16string(info.versionText));
    EXPECT_EQ(std::u16string(u"Nov 15 2018"), std::u16string(info.buildDate));
    EXPECT_EQ(0, info.internalFlag);

    // Counts over the whole registry, because FlowComputerType() stops at the first match and
    // would not notice a second one.
    int flowComputers = 0;
    for (zemUnitType* registered : zemUnitManager::GetUnitTypes())
        flowComputers += registered->GetClassName() == "zemFlowComputer";
    EXPECT_EQ(1, flowComputers);
    zemUnitType* type = FlowComputerType();
    ASSERT_NE(nullptr, type);
    EXPECT_EQ("VELTRANOX T36", type->GetName());
    EXPECT_EQ(0xA512, type->GetProductId());
    // ListVersions() fills the array with objects that the caller has to delete. The array holds
    // bare pointers and frees nothing, hence the loop after the checks.
    wxArrayPtrVoid versions;
    ASSERT_EQ(1, type->ListVersions(versions));
    auto* version = static_cast<zemUnitVersion*>(versions[0]);
    EXPECT_EQ("Version 0.9", version->name);
    EXPECT_EQ(0x00090000u, version->version.GetValue());
    EXPECT_NE(nullptr, version->creator);
    EXPECT_EQ(version->creator, type->FindCreator(zemVersionNumber(0x00090007), false));
    EXPECT_EQ(nullptr, type->FindCreator(zemVersionNumber(0x00090100), false));
    for (void* p : versions)
        delete static_cast<zemUnitVersion*>(p);

    auto apiVersion = reinterpret_cast<zemApiVersionFunc>(loader->Plugins()[0]->library->GetSymbol("zemApiVersion"));
    ASSERT_NE(nullptr, apiVersion);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(2, apiVersion());
}

TEST_F(FlowComputerPluginTest, Exports_OnlyTheTwoEntryPoints)
{
    Load();
    ASSERT_EQ(1u, loader->Plugins().size());
    // RTLD_NOLOAD returns a handle only if this very file is already loaded, so the checks look at
    // the module the loader brought in. The call still adds a reference, which dlclose() gives
    // back so that the plug-in can be unloaded in TearDown.
    void* handle = dlopen((dir.Path() + "/zemConfig-varQ-FC.so").fn_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(nullptr, handle);
    // dlsym knows only the symbol names as they stand in the module, which is why the C++
    // functions below are spelled in mangled form and the two entry points are not.
    EXPECT_NE(nullptr, dlsym(handle, "zemApiVersion"));
    EXPECT_NE(nullptr, dlsym(handle, "zemInit"));
    // The shared code compiled into the plug-in stays its own: its services
    // pointer must not interpose on the host's, nor the unit's code be reachable.
    for (const char* hidden :
         {"_Z18zemSetMainCallbackP15zemMainCallback", "_Z18zemGetMainCallbackv", "_ZN15zemFlowComputerC1Ev",
          "_ZN22zemFlowComputerCreator10CreateUnitEv", "_Z12zemTranslateRK8wxString"})
        EXPECT_EQ(nullptr, dlsym(handle, hidden)) << hidden;
    dlclose(handle);

    // Besides the two functions only type information of interfaces is visible.
    std::vector<std::string> functions;
    // dlsym can only answer for names it is asked about. Reading the symbol table from the file
    // also brings up exports nobody thought of.
    const auto symbols = ExportedSymbols(dir.Path() + "/zemConfig-varQ-FC.so");
    ASSERT_FALSE(symbols.empty());
    // In the C++ ABI _ZTI marks a type information object and _ZTS the string with its type name.
    // Both are data, so a symbol that is a function goes to the list compared below.
    for (const auto& symbol : symbols)
    {
        if (symbol.second)
            functions.push_back(symbol.first);
        else
            EXPECT_TRUE(symbol.first.compare(0, 4, "_ZTI") == 0 || symbol.first.compare(0, 4, "_ZTS") == 0)
                << symbol.first;
    }
    // The order of a symbol table is not part of the contract, so the names are sorted before the
    // comparison.
    std::sort(functions.begin(), functions.end());
    EXPECT_EQ((std::vector<std::string>{"zemApiVersion", "zemInit"}), functions);
}

TEST_F(FlowComputerPluginTest, Objects_WorkInHostHandsOverASimulatedUnit)
{
    if (!zemTestGuiAvailable())
        GTEST_SKIP() << "sockets need the application object (run under xvfb-run)";
    Load();
    zemUnitType* type = FlowComputerType();
    ASSERT_NE(nullptr, type);
    zemUnitCreator* creator = type->FindCreator(zemVersionNumber(0x00090000), false);
    ASSERT_NE(nullptr, creator);

    zemSimUnit sim;
    {
        // The block ends the lock as soon as the state is written, before the server that works on
        // the same unit is started.
        std::lock_guard<std::recursive_mutex> lock(sim.Lock());
        sim.GetState().systemInfo = zemSimSystemInfo();
    }
    zemSimTcpServer server(sim);
    ASSERT_TRUE(server.Start());
    wxIPV4address address;
    address.Hostname("127.0.0.1");
    // The port is read after the server has started; the same number has to appear in the
    // description checked below.
    zemNetworkComms comms(address, "Sim FC", server.Port());

    zemUnitInfo* info = creator->CreateUnitInfo(nullptr, type, &comms, zemVersionNumber(0x00090000), 0);
    ASSERT_NE(nullptr, info);
    EXPECT_EQ(wxString::Format("Version: 0.9.0.0 (IP 127.0.0.1:%d)", int(server.Port())), info->GetDescription());
    EXPECT_EQ("Sim FC", info->GetName());

    zemUnit* unit = creator->CreateUnit();
    ASSERT_NE(nullptr, unit);
    // dynamic_cast from host code finds the interfaces in the plug-in's classes.
    EXPECT_TRUE(HasBase(typeid(*unit), typeid(zemUnit)));
    EXPECT_TRUE(HasBase(typeid(*info), typeid(zemUnitInfo)));
    EXPECT_TRUE(HasBase(typeid(*creator), typeid(zemUnitCreator)));
    // The counter-check: two interfaces that are not related must not match, so HasBase() cannot
    // pass by always answering true.
    EXPECT_FALSE(HasBase(typeid(*unit), typeid(zemUnitInfo)));

    unit->SetUnitType(type);
    EXPECT_TRUE(unit->IsOffline());
    EXPECT_EQ(0x7Eu, unit->GetCapabilities());
    EXPECT_FALSE(unit->AcceptsConnection(info)); // an offline unit takes only USB entries
    // The unit is given a clone, while info stays with the test, which releases it at the end.
    unit->SetUnitInfo(info->Clone());
    EXPECT_EQ("Sim FC", unit->GetUnitName());

    // The plug-in reads the unit through the host's channel.
    ASSERT_TRUE(comms.Open()) << comms.GetLastError();
    // The serial number is raw data of eight bytes and starts with 0x00, so it is compared by
    // length; a string comparison would stop at the first byte.
    const unsigned char* serial = unit->GetSerialNumber(&comms);
    const unsigned char expected[8] = {0x00, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE};
    EXPECT_EQ(0, std::memcmp(expected, serial, 8));
    comms.Close();
    EXPECT_EQ(0u, sim.BlockCount());

    // Creating the offline configuration comes before the questions about the machine type, whose
    // pointer is checked before it is used.
    ASSERT_TRUE(unit->NewOffline(zemVersionNumber(0x00090000)));
    ASSERT_NE(nullptr, unit->GetMachineType());
    EXPECT_EQ(1u, unit->GetMachineType()->GetCode());
    EXPECT_EQ("1 Stream Gas Ultrasonic", unit->GetMachineType()->GetName());

    // The code of both objects lies in the plug-in, so they have to be released before TearDown
    // unloads it.
    unit->Release();
    info->Release();
    server.Stop();
}

TEST_F(FlowComputerPluginTest, LoadedTwice_OneTypeWithTwoVersionEntries)
{
    ASSERT_TRUE(wxFileName::Mkdir(dir.Path() + "/sub", 0700));
    // A real second file is needed: the dynamic loader recognises a file it has already loaded and
    // would return the same module again. The copy becomes a separate module with its own creator,
    // while the type is registered under one class name.
    ASSERT_TRUE(wxCopyFile(dir.Path() + "/zemConfig-varQ-FC.so", dir.Path() + "/sub/zemConfig-varQ-FC.so"));
    ::chmod((dir.Path() + "/sub/zemConfig-varQ-FC.so").fn_str(), 0700);
    Load();
    ASSERT_EQ(2u, loader->Plugins().size());
    EXPECT_EQ(2, servicesMade);
    int flowComputers = 0;
    for (zemUnitType* registered : zemUnitManager::GetUnitTypes())
        flowComputers += registered->GetClassName() == "zemFlowComputer";
    EXPECT_EQ(1, flowComputers);
    wxArrayPtrVoid versions;
    EXPECT_EQ(2, FlowComputerType()->ListVersions(versions));
    // An ordinary condition instead of an ASSERT, so that the version objects are still deleted
    // below when the count is wrong.
    if (versions.size() == 2)
    {
        EXPECT_NE(static_cast<zemUnitVersion*>(versions[0])->creator,
                  static_cast<zemUnitVersion*>(versions[1])->creator);
        EXPECT_EQ("Version 0.9", static_cast<zemUnitVersion*>(versions[1])->name);
    }
    for (void* p : versions)
        delete static_cast<zemUnitVersion*>(p);
}

TEST_F(FlowComputerPluginTest, Load_NamesComeFromTheLoadedCatalogue)
{
    if (!zemTestGuiAvailable())
        GTEST_SKIP() << "catalogues need the application object (run under xvfb-run)";
    ASSERT_TRUE(wxFileName::Mkdir(dir.Path() + "/lang/de", 0700, wxPATH_MKDIR_FULL));
    zemWriteBytes(dir.Path() + "/lang/de/translation.mo",
                  zemMoFile({{"VELTRANOX T36", "VELTRANOX T36 (Durchfluss)"}, {"Version 0.9", "Fassung 0.9"}}));
    auto* translations = new wxTranslations();
    // Set() takes ownership of the object, so it is not deleted here; the later Set(nullptr)
    // destroys it.
    wxTranslations::Set(translations);
    // The lookup folder has to be known before AddCatalog(), which searches it for
    // de/translation.mo.
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(dir.Path() + "/lang");
    translations->SetLanguage("de");
    ASSERT_TRUE(translations->AddCatalog("translation"));
    Load();
    // The catalogue is removed before anything is checked, so the German names can only appear if
    // they were translated while the plug-in loaded and were stored then.
    wxTranslations::Set(nullptr);

    zemUnitType* type = FlowComputerType();
    ASSERT_NE(nullptr, type);
    EXPECT_EQ("VELTRANOX T36 (Durchfluss)", type->GetName());
    EXPECT_EQ("zemFlowComputer", type->GetClassName());
    wxArrayPtrVoid versions;
    ASSERT_EQ(1, type->ListVersions(versions));
    EXPECT_EQ("Fassung 0.9", static_cast<zemUnitVersion*>(versions[0])->name);
    for (void* p : versions)
        delete static_cast<zemUnitVersion*>(p);
}

TEST_F(FlowComputerPluginTest, HostViews_AreFoundByThePluginsTypeInformation)
{
    ZEM_REQUIRE_GUI();
    Load();
    ASSERT_EQ(1u, loader->Plugins().size());
    auto* top = new wxFrame(nullptr, wxID_ANY, "top");
    wxTheApp->SetTopWindow(top);
    zemCallbackImplementation services{wxString()};
    struct Case
    {
        const char* className;
        const char* typeSymbol; // the interface's type information
        const std::type_info& hostType;
        // Gives the address of the interface within the view as the host's own cast finds it. With
        // several base classes this address can differ from that of the window, so the cast
        // through the plug-in is compared with this value and not with the view pointer.
        std::function<void*(wxWindow*)> hostCast;
    } cases[] = {
        {"zemLogDataView", "_ZTI23zemLogDataViewInterface", typeid(zemLogDataViewInterface),
         [](wxWindow* w) -> void* { return static_cast<zemLogDataViewInterface*>(dynamic_cast<zemLogDataView*>(w)); }},
        {"zemRWBufferView", "_ZTI24zemRWBufferViewInterface", typeid(zemRWBufferViewInterface),
         [](wxWindow* w) -> void* {
             return static_cast<zemRWBufferViewInterface*>(dynamic_cast<zemRWBufferView*>(w));
         }},
    };
    void* handle = dlopen((dir.Path() + "/zemConfig-varQ-FC.so").fn_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(nullptr, handle);
    for (const Case& c : cases)
    {
        // The plug-in's own type information of the interface, as its dynamic_cast uses it.
        const auto* pluginType = static_cast<const abi::__class_type_info*>(dlsym(handle, c.typeSymbol));
        ASSERT_NE(nullptr, pluginType) << c.typeSymbol;
        // Since the two objects have different addresses, the cast below can succeed only if the
        // runtime also matches type information by name.
        EXPECT_NE(static_cast<const void*>(pluginType), static_cast<const void*>(&c.hostType))
            << "each deliverable has its own copy";
        wxWindow* view = services.CreateView(c.className, nullptr, 3);
        ASSERT_NE(nullptr, view) << c.className;
        // This is the runtime function behind dynamic_cast. Calling it directly allows the
        // plug-in's copy of the type information as the target, which the host's compiler would
        // not use by itself. The -1 says that nothing is known in advance about how the two types
        // are related, so the full search is done.
        void* found =
            abi::__dynamic_cast(view, static_cast<const abi::__class_type_info*>(&typeid(wxWindow)), pluginType, -1);
        EXPECT_NE(nullptr, found) << c.className;
        EXPECT_EQ(c.hostCast(view), found) << c.className;
    }
    dlclose(handle);
    // The application must not keep a pointer to the frame that is about to go. DestroyChildren()
    // deletes the children at once, whereas Destroy() on a frame may put off its deletion until
    // idle time.
    wxTheApp->SetTopWindow(nullptr);
    top->DestroyChildren();
    top->Destroy();
}
