// With a catalogue loaded, every caption, label, tool tip, choice, tab title and
// text-control text is looked up; spin texts and empty texts are not.
#include "tests/gui/LayoutFixtures.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>
#include <wx/radiobox.h>
#include <wx/spinctrl.h>
#include <wx/translation.h>

#include "frame/MainFrame.h"

namespace {

// The entry with an empty original is the catalogue header; its charset line tells the loader how
// to decode the non-ASCII originals such as "®" and "Selección de procedimiento". "250" and "300"
// are here so that a spin text looked up by mistake would change value, and "Average window    "
// keeps its trailing spaces because look-ups match the whole text exactly.
const std::vector<std::pair<std::string, std::string>> kCatalogue = {
    {"", "Content-Type: text/plain; charset=UTF-8\n"},
    {"Dashboard", "Tablero"},
    {"START READING", "EMPEZAR"},
    {"Starts automatic sensor reading", "Empieza"},
    {"®", "(R)"},
    {"ComboItem", "Elemento"},
    {"Recharges", "Recargas"},
    {"ECH", "ech"},
    {"1s", "1 s"},
    {"KRV", "KRV-T"},
    {"0", "cero"},
    {"250", "999"},
    {"300", "301"},
    {"Average window    ", "Ventana"},
    {"0-> Recharge by charge pump, 1 -> Recharge by VB", "Bomba"},
    {"Selección de procedimiento", "Procedimiento"},
    {"6- Medidas Labo", "6- Laboratorio"},
    {"S 4", "Z 4"},
    {"USB Board", "Placa USB"},
    {"Propose", "Proponer"},
    {"Carrier 3_4", "Portador 3_4"},
};

// A GNU message catalogue in memory: header, the two string tables, then the strings.
std::string MakeMoFile(const std::vector<std::pair<std::string, std::string>>& entries)
{
    // The header is seven 32-bit words (28 bytes) and each table entry is a length and an offset
    // (8 bytes). With the 21 entries above, originals start at 28, translations at 196 and the
    // strings at 364, which is exactly where the words below end (28 + 16 * count).
    const uint32_t count = static_cast<uint32_t>(entries.size());
    const uint32_t headerSize = 28;
    const uint32_t originals = headerSize;
    const uint32_t translations = originals + 8 * count;
    uint32_t stringsAt = translations + 8 * count;

    // Magic number, revision 0, string count, both table offsets, a hash table of size 0, and that
    // empty hash table's offset.
    std::vector<uint32_t> words = {0x950412de, 0, count, originals, translations, 0, stringsAt};
    std::string strings;
    std::vector<uint32_t> originalTable, translationTable;
    for (const auto& e : entries) {
        // Lengths leave out the terminating NUL, and offsets count from the start of the whole
        // file rather than from the string area.
        originalTable.push_back(static_cast<uint32_t>(e.first.size()));
        originalTable.push_back(stringsAt + static_cast<uint32_t>(strings.size()));
        strings += e.first;
        strings += '\0';
    }
    // Translations are appended after every original, so their offsets carry on from where the
    // originals ended.
    for (const auto& e : entries) {
        translationTable.push_back(static_cast<uint32_t>(e.second.size()));
        translationTable.push_back(stringsAt + static_cast<uint32_t>(strings.size()));
        strings += e.second;
        strings += '\0';
    }
    words.insert(words.end(), originalTable.begin(), originalTable.end());
    words.insert(words.end(), translationTable.begin(), translationTable.end());

    std::string data;
    // Each word is written least significant byte first, matching the byte order of the magic as
    // the header states it.
    for (uint32_t w : words)
        for (int b = 0; b < 4; ++b)
            data += static_cast<char>((w >> (8 * b)) & 0xFF);
    return data + strings;
}

class MemoryLoader : public wxTranslationsLoader {
public:
    // Hands back the same in-memory catalogue whatever language is asked for.
    wxMsgCatalog* LoadCatalog(const wxString& domain, const wxString&) override
    {
        const std::string mo = MakeMoFile(kCatalogue);
        return wxMsgCatalog::CreateFromData(wxScopedCharBuffer::CreateNonOwned(mo.data(), mo.size()), domain);
    }
    // Offering only "es" lets SetLanguage("es") below find a catalogue.
    wxArrayString GetAvailableTranslations(const wxString&) const override
    {
        wxArrayString languages;
        languages.Add("es");
        return languages;
    }
};

class TranslatedPanelTest : public MainPanelTest {
protected:
    void SetUp() override
    {
        // The translations are installed before the base SetUp, so the panel it builds already
        // looks its texts up in this catalogue.
        auto* translations = new wxTranslations();
        translations->SetLoader(new MemoryLoader());
        translations->SetLanguage("es");
        wxTranslations::Set(translations);
        ASSERT_TRUE(translations->AddCatalog("korva"));
        MainPanelTest::SetUp();
    }
    void TearDown() override
    {
        MainPanelTest::TearDown();
        // Removes the installed translations so the fixtures that follow build untranslated texts.
        wxTranslations::Set(nullptr);
    }

    // Returns the first direct child of the page that has the caption id and exactly this label,
    // or null when there is none.
    wxStaticText* CaptionOn(int page, const wxString& text)
    {
        for (wxWindow* w : PageWindow(page)->GetChildren())
            if (w->GetId() == ID_CAPTION && w->GetLabel() == text)
                return static_cast<wxStaticText*>(w);
        return nullptr;
    }
};

TEST_F(TranslatedPanelTest, TextsGoThroughTheCatalogue)
{
    EXPECT_EQ(notebook->GetPageText(kDashboard), "Tablero");
    EXPECT_EQ(notebook->GetPageText(kKrv21a), "KRV-21A configurations");   // not in the catalogue
    EXPECT_EQ(Get<wxButton>(ID_START_READING)->GetLabel(), "EMPEZAR");
    EXPECT_EQ(Get<wxButton>(ID_START_READING)->GetToolTipText(), "Empieza");
    EXPECT_NE(CaptionOn(kMainPanel, "(R)"), nullptr);
    EXPECT_NE(CaptionOn(kCompensation, "Ventana"), nullptr);
    EXPECT_EQ(Get<wxComboBox>(ID_DISPLAY_COMBO)->GetString(0), "Elemento");
    EXPECT_EQ(Get<wxCheckBox>(ID_ECH + 1)->GetLabel(), "ech");
    // "1s" is a catalogue key, but "1s (n*Tclk)" is not; the whole choice text is looked up, never
    // a piece of it.
    EXPECT_EQ(Get<wxComboBox>(ID_WINDOW_TIME + 1)->GetString(0), "1 s");
    EXPECT_EQ(Get<wxComboBox>(ID_WINDOW_TIME)->GetString(0), "1s (n*Tclk)");
    EXPECT_EQ(Get<wxComboBox>(ID_PX4410_WINDOW_TIME)->GetString(0), "1 s");
    EXPECT_EQ(Get<wxCheckBox>(ID_KRV31A_NCHP + 1)->GetToolTipText(), "Bomba");
    EXPECT_EQ(Get<wxTextCtrl>(ID_LOG_FILE_TEXT)->GetValue(), "KRV-T");
    EXPECT_EQ(Get<wxTextCtrl>(ID_LINEAR_B)->GetValue(), "cero");

    // The dashboard has two boxes titled "Recharges", and both must come out translated.
    int recharges = 0;
    for (wxWindow* w : PageWindow(kDashboard)->GetChildren())
        if (dynamic_cast<wxStaticBox*>(w) && w->GetLabel() == "Recargas")
            ++recharges;
    EXPECT_EQ(recharges, 2);

    // The secondary contents too, including a look-up by a non-ASCII text.
    wxFrame* procedure = new wxFrame(frame, wxID_ANY, "procedure");
    // The procedure content is built into its own frame, so the radio box is found there rather
    // than on the panel.
    CreateProcedureSelectionContent(procedure, true, true);
    auto* radio = dynamic_cast<wxRadioBox*>(procedure->FindWindow(ID_PROCEDURE_RADIO));
    ASSERT_NE(radio, nullptr);
    EXPECT_EQ(radio->GetLabel(), "Procedimiento");
    EXPECT_EQ(radio->GetString(6), "6- Laboratorio");
}

TEST_F(TranslatedPanelTest, SpinTextsAndEmptyTextsAreNotLookedUp)
{
    // The catalogue maps "250" to "999" and "300" to "301", so these values show that spin texts
    // are not looked up.
    EXPECT_EQ(Get<wxSpinCtrl>(ID_GATE_TIME_SPIN)->GetValue(), 250);
    EXPECT_EQ(Get<wxSpinCtrl>(ID_SENSITIVITY + 1)->GetValue(), 300);
    // Looking up "" would give the catalogue's header instead of an empty value.
    for (int id : std::initializer_list<int>{ID_DISPLAY_COMBO, ID_CHARGE_MODE, ID_WINDOW_TIME + 1, ID_KRV21A_OUTPUT_MODE + 1,
                   ID_COMPENSATION_MODE, ID_PX4410_WINDOW_TIME})
        EXPECT_EQ(Get<wxComboBox>(id)->GetValue(), "") << id;
}

// The population window is built by the main frame at start-up; its carrier
// titles are board coordinates and stay as they are.
TEST_F(TranslatedPanelTest, PopulationTextsAreLookedUpExceptTheCarrierTitles)
{
    // The whole main frame is built here because the population window exists only after its
    // start-up; the frame is deleted at the end of the test.
    auto* main = new cMainFrame(nullptr, wxID_ANY, "KORVA", wxPoint(5, 5), wxDefaultSize, wxDEFAULT_FRAME_STYLE);
    wxCheckBox* socket = main->GetSocketCheck(99);
    ASSERT_NE(socket, nullptr);
    EXPECT_EQ(socket->GetLabel(), "Z 4");
    EXPECT_EQ(main->Find<wxButton>(ID_POPULATION_PROPOSE)->GetLabel(), "Proponer");
    std::vector<wxString> groups;
    for (wxWindow* w : main->PopulationFrame()->GetChildren())
        if (dynamic_cast<wxStaticBox*>(w))
            groups.push_back(w->GetLabel());
    // Of the 21 group titles, the first is translated, while the last keeps its text even though
    // "Carrier 3_4" is a catalogue key.
    ASSERT_EQ(groups.size(), 21u);
    EXPECT_EQ(groups.front(), "Placa USB");
    EXPECT_EQ(groups.back(), "Carrier 3_4");
    delete main;
}

} // namespace
