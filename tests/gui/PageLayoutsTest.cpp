// Spot checks of the main panel and the pages: the controls other code relies on,
// and the ones that are easy to get wrong (shared captions, per-sensor differences,
// ids that must stay unused, trailing blanks, initial states).
#include "tests/gui/LayoutFixtures.h"

#include <algorithm>
#include <initializer_list>
#include <vector>
#include <wx/gauge.h>
#include <wx/spinctrl.h>
#include <wx/statbmp.h>

namespace {

// Copies the combo's choices into a vector, so one EXPECT_EQ can compare them with an expected
// list and print both on failure.
std::vector<wxString> Choices(wxComboBox* combo)
{
    const wxArrayString strings = combo->GetStrings();
    return std::vector<wxString>(strings.begin(), strings.end());
}

// A size a layout gives is the control's least size; where the toolkit's best
// size (measured without it) is larger, the control takes that. -1 stays -1.
wxSize Least(wxWindow* control, const wxSize& given)
{
    const wxSize least = control->GetMinSize();
    // With the least size cleared and the cached best size dropped, GetBestSize measures the
    // control as the toolkit would size it unaided.
    control->SetMinSize(wxDefaultSize);
    control->InvalidateBestSize();
    const wxSize best = control->GetBestSize();
    // The saved least size is put back and the cache dropped again, so measuring leaves the
    // control as the layout made it for later checks.
    control->SetMinSize(least);
    control->InvalidateBestSize();
    // Each positive dimension is raised to the best size, and -1 passes through. Example: given
    // (85, -1) and a best size of (97, 23), the result is (97, -1); with a best width of 70 it
    // stays (85, -1).
    return wxSize(given.x > 0 ? std::max(given.x, best.x) : -1, given.y > 0 ? std::max(given.y, best.y) : -1);
}

// One control to find: the page it must sit on directly, its id, the class it must be, and its
// label, or null where the label is not checked.
struct Labelled {
    int page;
    int id;
    wxClassInfo* kind;
    const char* label;
};

TEST_F(MainPanelTest, ControlsHaveTheirKindLabelAndPage)
{
    // An id plus one is the second sensor's copy of a control, as the two window-time combos show
    // further down. Both NEN3V copies on the KRV-21A page carry the same label.
    const Labelled cases[] = {
        {kMainPanel,    ID_VERSION_LABEL,          wxCLASSINFO(wxStaticText), "Version 0.2 Nov 2016"},
        {kMainPanel,    ID_START_READING,          wxCLASSINFO(wxButton),     "START READING"},
        {kMainPanel,    ID_SENSOR_TYPE_LABEL,      wxCLASSINFO(wxStaticText), "Sensor unknown"},
        {kMainPanel,    ID_BOARD_STATUS_LABEL,     wxCLASSINFO(wxStaticText), "Board disconnected"},
        {kMainPanel,    ID_RECONNECT,              wxCLASSINFO(wxButton),     "Reconnect"},
        {kMainPanel,    ID_REFERENCE_STATUS_LABEL, wxCLASSINFO(wxStaticText), "Reference values not read yet"},
        {kMainPanel,    ID_SPI_STATUS_LABEL,       wxCLASSINFO(wxStaticText), "SPI communication OK"},
        {kDashboard,    ID_SENSOR_HZ + 1,          wxCLASSINFO(wxStaticText), "000000"},
        {kDashboard,    ID_RECHARGES + 1,          wxCLASSINFO(wxStaticText), "00000"},
        {kDashboard,    ID_SERIAL + 1,             wxCLASSINFO(wxStaticText), "SN: 00000000"},
        {kDashboard,    ID_CHIP_VERSION,           wxCLASSINFO(wxStaticText), "Version"},
        {kDashboard,    ID_CHARGE_STATE + 1,       wxCLASSINFO(wxButton),     "Sensing"},
        {kDashboard,    ID_COMPENSATION_STATE,     wxCLASSINFO(wxStaticText), "Not compensating"},
        {kDashboard,    ID_THRESHOLD_HZ + 1,       wxCLASSINFO(wxStaticText), "000000 Hz"},
        {kDashboard,    ID_FORCECH + 1,            wxCLASSINFO(wxCheckBox),   "FORCECH"},
        {kDashboard,    ID_SYNC_CONFIG,            wxCLASSINFO(wxCheckBox),   "Sync. config."},
        {kDashboard,    ID_CLEAR_PLOTS,            wxCLASSINFO(wxButton),     "Clear Plots"},
        {kDashboard,    ID_LOG_SPEED_AUTO,         wxCLASSINFO(wxCheckBox),   "Auto"},
        // The dashboard owns these ids inside the KRV-21A page's range.
        {kDashboard,    ID_WINDOW_MODE + 1,        wxCLASSINFO(wxComboBox),   nullptr},
        {kDashboard,    ID_REF,                    wxCLASSINFO(wxSpinCtrl),   nullptr},
        {kDashboard,    ID_SENS + 1,               wxCLASSINFO(wxComboBox),   nullptr},
        {kKrv21a,       ID_KRV21A_E9S + 1,         wxCLASSINFO(wxCheckBox),   "E9S"},
        {kKrv21a,       ID_KRV21A_EDIRT,           wxCLASSINFO(wxCheckBox),   "EDIRT/ EFCH"},
        {kKrv21a,       ID_KRV21A_NEN3V,           wxCLASSINFO(wxCheckBox),   "NEN3V"},
        {kKrv21a,       ID_KRV21A_NEN3V + 1,       wxCLASSINFO(wxCheckBox),   "NEN3V"},
        {kKrv21a,       ID_KRV21A_OUTPUT_MODE + 1, wxCLASSINFO(wxComboBox),   nullptr},
        {kKrv21a,       ID_KRV21A_TCNT + 1,        wxCLASSINFO(wxCheckBox),   "TCNT"},
        {kKrv31a,       ID_KRV31A_E9S + 1,         wxCLASSINFO(wxCheckBox),   "E9S"},
        {kKrv31a,       ID_KRV31A_EDIRT,           wxCLASSINFO(wxCheckBox),   "EDIRT"},
        {kKrv31a,       ID_KRV31A_NCHP + 1,        wxCLASSINFO(wxCheckBox),   "NCHP"},
        {kKrv31a,       ID_KRV31A_EPWR + 1,        wxCLASSINFO(wxCheckBox),   "EPWR"},
        {kKrv31a,       ID_KRV31A_SET + 1,         wxCLASSINFO(wxSpinCtrl),   nullptr},
        {kQlm,          ID_QLM_E9S,                wxCLASSINFO(wxCheckBox),   "E9S"},
        {kQlm,          ID_QLM_NASNR + 1,          wxCLASSINFO(wxCheckBox),   "NASNR"},
        {kQlm,          ID_QLM_EBWR,               wxCLASSINFO(wxCheckBox),   "EBWR"},
        {kQlm,          ID_QLM_SWSR + 1,           wxCLASSINFO(wxCheckBox),   "SWSR"},
        {kQlm,          ID_QLM_REF + 1,            wxCLASSINFO(wxSpinCtrl),   nullptr},
        {kPx4410,       ID_PX4410_E16N1,           wxCLASSINFO(wxCheckBox),   "E16N1"},
        {kPx4410,       ID_PX4410_EGLOB,           wxCLASSINFO(wxCheckBox),   "EGLOB"},
        {kPx4410,       ID_PX4410_NSTBY,           wxCLASSINFO(wxCheckBox),   "NSTBY"},
        {kPx4410,       ID_PX4410_WINDOW_TIME,     wxCLASSINFO(wxComboBox),   nullptr},
        {kPx4410,       ID_PX4410_TKR,             wxCLASSINFO(wxSpinCtrl),   nullptr},
        {kPx4410,       ID_PX4410_TK,              wxCLASSINFO(wxSpinCtrl),   nullptr},
        {kPx4410,       ID_PX4410_ROWHNL,          wxCLASSINFO(wxCheckBox),   "ROWHNL"},
        {kPx4410,       ID_PX4410_ECOL,            wxCLASSINFO(wxSpinCtrl),   nullptr},
        {kPx4410,       ID_PX4410_EGRP,            wxCLASSINFO(wxSpinCtrl),   nullptr},
        {kPx4410,       ID_PX4410_ENVB,            wxCLASSINFO(wxCheckBox),   "ENVB"},
        {kPx4410,       ID_PX4410_START_1_TO_15,   wxCLASSINFO(wxButton),     "START 1..15"},
        {kPx4410,       ID_PX4410_START_0,         wxCLASSINFO(wxButton),     "START 0"},
        {kCompensation, ID_COMPENSATION + 1,       wxCLASSINFO(wxCheckBox),   "Enable Compensation"},
        {kCompensation, ID_THERMOMETER + 1,        wxCLASSINFO(wxCheckBox),   "Enable Compensation"},
        {kCompensation, ID_AVERAGING,              wxCLASSINFO(wxCheckBox),   "Enable Averaging"},
        {kCompensation, ID_FORMULA_LABEL + 1,      wxCLASSINFO(wxStaticText), "y = a x + b"},
        {kCompensation, ID_LOAD_COMPENSATION_FILE, wxCLASSINFO(wxButton),     "Load compensation data from file"},
    };
    for (const Labelled& c : cases) {
        SCOPED_TRACE(c.id);
        // FindWindow searches the frame's whole window tree by id, so one lookup reaches a control
        // on any page.
        wxWindow* w = frame->FindWindow(c.id);
        ASSERT_NE(w, nullptr);
        // On a mismatch the message names the class the control really has.
        EXPECT_TRUE(w->IsKindOf(c.kind)) << w->GetClassInfo()->GetClassName();
        // The parent must be the page itself, so a control placed inside a static box or a nested
        // panel fails here.
        EXPECT_EQ(w->GetParent(), PageWindow(c.page));
        // Combos and spin controls have null labels in the table, so only their kind and page are
        // checked.
        if (c.label) {
            EXPECT_EQ(w->GetLabel(), c.label);
        }
    }
    // The logo is checked only by kind here; its bitmap size is checked in SizesAndGauges.
    EXPECT_TRUE(frame->FindWindow(ID_LOGO)->IsKindOf(wxCLASSINFO(wxStaticBitmap)));
}

TEST_F(MainPanelTest, SharedCaptionsKeepTheirTextsAndTrailingBlanks)
{
    // A caption that shares ID_CAPTION with the others, so it can only be found by its text among
    // its page's children.
    struct Shared {
        int page;
        const char* text;
        int boldSize = 0;   // 0: not checked here
    };
    const Shared cases[] = {
        {kMainPanel,    "KORVA"},
        {kMainPanel,    "®"},
        {kMainPanel,    "Display"},
        {kDashboard,    "Hz."},
        {kDashboard,    "Cnts."},
        {kDashboard,    "Log file"},
        {kDashboard,    "KHz"},
        {kDashboard,    "ms"},
        {kCompensation, "Sensitivity (Hz/rad)"},
        {kCompensation, "Set to Zero"},
        {kCompensation, "Average window    "},
        {kCompensation, "Thermometer offset  "},
        {kQlm,          "QLM AUN NO LISTO!!!!!!!!", 12},
    };
    for (const Shared& c : cases) {
        // Converted as UTF-8 so that the non-ASCII "®" caption matches the label the page holds.
        const wxString text = wxString::FromUTF8(c.text);
        int found = 0;
        for (wxWindow* w : PageWindow(c.page)->GetChildren()) {
            // The text is compared exactly, so the trailing blanks of "Average window    " and
            // "Thermometer offset  " must be there for a match.
            if (w->GetId() == ID_CAPTION && w->GetLabel() == text) {
                EXPECT_TRUE(w->IsKindOf(wxCLASSINFO(wxStaticText)));
                if (c.boldSize) {
                    EXPECT_EQ(w->GetFont().GetPointSize(), c.boldSize);
                    EXPECT_EQ(w->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
                }
                ++found;
            }
        }
        // At least one match is enough, since a caption can occur more than once on a page.
        EXPECT_GE(found, 1) << "'" << c.text << "'";
    }
}

TEST_F(MainPanelTest, UnusedIdsFindNothing)
{
    // Ids that no window may use; each one must find nothing anywhere in the frame.
    for (int id : {20205, 20206, 30140, 30141, 30155, 30156, 30160, 30161, 31050, 31051})
        EXPECT_EQ(frame->FindWindow(id), nullptr) << id;
    // The PX4410 page has one set of controls, no per-sensor ids and not a single caption.
    for (wxWindow* w : PageWindow(kPx4410)->GetChildren()) {
        // No child of the PX4410 page, not even a static text, uses the shared caption id.
        EXPECT_NE(w->GetId(), ID_CAPTION);
        // Negative ids belong to controls created without an id of their own; any other id must
        // lie within the PX4410 range.
        EXPECT_TRUE(w->GetId() < 0 || (w->GetId() >= ID_PX4410_E16N1 && w->GetId() <= ID_PX4410_START_0))
            << w->GetId();
    }
}

TEST_F(MainPanelTest, WindowTimeCombosDifferPerSensor)
{
    // Both combos share one base id; the first sensor's choices carry the clock divisor in
    // brackets, the second's do not.
    auto* sensor1 = Get<wxComboBox>(ID_WINDOW_TIME);
    auto* sensor2 = Get<wxComboBox>(ID_WINDOW_TIME + 1);
    ASSERT_NE(sensor1, nullptr);
    ASSERT_NE(sensor2, nullptr);
    const std::vector<wxString> expected1 = {"1s (n*Tclk)", "0.5s (n*Tclk/2)", "0.25s (n*Tclk/4)",
                                             "0.125s (n*Tclk/8)"};
    const std::vector<wxString> expected2 = {"1s", "0.5s", "0.25s", "0.125s"};
    EXPECT_EQ(Choices(sensor1), expected1);
    EXPECT_EQ(Choices(sensor2), expected2);
}

TEST_F(MainPanelTest, CombosStartEmptyWithTheirChoices)
{
    struct Combo {
        int id;
        std::vector<wxString> choices;
        int width;
        // The second combo whose measured width also counts toward the expected width.
        int sharesWidthWith = 0;   // given the same width in the same group
    };
    // Each row gives the id, the choices in order, and the width the layout gives, which Least
    // turns into the expected least width.
    const Combo cases[] = {
        {ID_DISPLAY_COMBO,          {"ComboItem"},                                        100},
        {ID_CHARGE_MODE + 1,        {"Disabled", "Auto", "Bit control", "Pin control"},   85},
        {ID_WINDOW_MODE,            {"Counter", "Gating"},                                65, ID_WINDOW_TIME},
        {ID_SENS + 1,               {"HSENS", "LSENS", "Unknown"},                        65},
        {ID_KRV21A_OUTPUT_MODE,     {"Recharge in process", "Measurent ready"},           120},
        {ID_COMPENSATION_MODE + 1,  {"Linear", "Lookup table"},                           160},
        {ID_PX4410_WINDOW_TIME,     {"1s", "0.5s", "0.25s", "0.125s", "0.625s", "0.3125s", "0.15625s",
                                     "0.78125s"},                                         65},
    };
    for (const Combo& c : cases) {
        SCOPED_TRACE(c.id);
        auto* combo = Get<wxComboBox>(c.id);
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(Choices(combo), c.choices);
        // Every combo starts with no selection and empty text, and is editable, since it lacks the
        // read-only style.
        EXPECT_EQ(combo->GetSelection(), wxNOT_FOUND);
        EXPECT_EQ(combo->GetValue(), "");
        EXPECT_FALSE(combo->HasFlag(wxCB_READONLY));
        // The expected least width is the given width, raised to the combo's best width where that
        // is larger.
        int least = Least(combo, wxSize(c.width, -1)).x;
        if (c.sharesWidthWith)
            least = std::max(least, Least(Get<wxComboBox>(c.sharesWidthWith), wxSize(c.width, -1)).x);
        // Example for the window-mode combo: if Least yields 65 for it and 80 for the window-time
        // combo, the expected least width is 80.
        EXPECT_EQ(combo->GetMinSize().x, least);
    }
}

TEST_F(MainPanelTest, SpinControlsHaveTheirRanges)
{
    struct Spin {
        int id;
        int min, max, value;
        int width;
    };
    // Each row: id, minimum, maximum, starting value and the width the layout gives. The gate-time
    // spin is the one given 52, and the thermometer offset spans -128 to 128.
    const Spin cases[] = {
        {ID_RECHARGE_THRESHOLD,     0, 255,  0,   50},
        {ID_RECHARGE_TARGET + 1,    0, 255,  0,   50},
        {ID_TDIV + 1,               0, 3,    0,   50},
        {ID_REF + 1,                0, 7,    0,   50},
        {ID_GATE_TIME_SPIN,         1, 2000, 250, 52},
        {ID_KRV31A_SET + 1,         0, 7,    0,   50},
        {ID_SENSITIVITY + 1,        1, 1000, 300, 50},
        {ID_AVERAGE_WINDOW,         1, 255,  50,  50},
        {ID_THERMOMETER_OFFSET + 1, -128, 128, 0, 50},
        {ID_QLM_REF,                0, 1023, 0,   50},
        {ID_QLM_REF + 1,            0, 1023, 0,   50},
        {ID_PX4410_TKR,             0, 3,    0,   50},
        {ID_PX4410_TK,              0, 63,   0,   50},
        {ID_PX4410_ECOL,            0, 15,   0,   50},
        {ID_PX4410_EGRP,            0, 3,    0,   50},
    };
    for (const Spin& c : cases) {
        SCOPED_TRACE(c.id);
        auto* spin = Get<wxSpinCtrl>(c.id);
        ASSERT_NE(spin, nullptr);
        EXPECT_EQ(spin->GetMin(), c.min);
        EXPECT_EQ(spin->GetMax(), c.max);
        // The starting value is checked as well as the range, so a control that starts at another
        // value inside its range fails.
        EXPECT_EQ(spin->GetValue(), c.value);
        EXPECT_EQ(spin->GetMinSize().x, Least(spin, wxSize(c.width, -1)).x);
        // Neither arrow-key handling nor wrap-around may be set on any of these spins.
        EXPECT_FALSE(spin->HasFlag(wxSP_ARROW_KEYS) || spin->HasFlag(wxSP_WRAP));
    }
}

TEST_F(MainPanelTest, InitialCheckedAndDisabledStates)
{
    struct State {
        int id;
        bool enabled;
        bool checked;
    };
    // Each row gives whether the box starts enabled and whether it starts checked. Log-to-file
    // starts checked but disabled, and both FORCECH boxes start disabled and clear.
    const State checks[] = {
        {ID_SHOW_PLOT1,       true,  true},
        {ID_SHOW_PLOT2,       true,  true},
        {ID_LOG_TO_FILE,      false, true},
        {ID_LOG_SPEED_AUTO,   true,  true},
        {ID_SYNC_CONFIG,      true,  false},
        {ID_ECH + 1,          true,  false},
        {ID_FORCECH,          false, false},
        {ID_FORCECH + 1,      false, false},
        {ID_KRV21A_NEN3V + 1, true,  false},
        {ID_KRV31A_EPWR,      true,  false},
        {ID_COMPENSATION,     true,  false},
        {ID_THERMOMETER + 1,  true,  false},
        {ID_QLM_E9S,          true,  false},
        {ID_QLM_SWSR + 1,     true,  false},
        {ID_PX4410_E16N1,     true,  false},
        {ID_PX4410_NSTBY,     true,  false},
        {ID_PX4410_ROWHNL,    true,  false},
        {ID_PX4410_ENVB,      true,  false},
    };
    for (const State& c : checks) {
        SCOPED_TRACE(c.id);
        auto* box = Get<wxCheckBox>(c.id);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->IsEnabled(), c.enabled);
        EXPECT_EQ(box->GetValue(), c.checked);
    }
    // Controls of mixed kinds that must start disabled, checked through the base window class.
    for (int id : std::initializer_list<int>{ID_LOG_FILE_TEXT, ID_LOG_SPEED_TEXT, ID_CHARGE_STATE, ID_CHARGE_STATE + 1})
        EXPECT_FALSE(frame->FindWindow(id)->IsEnabled()) << id;
    // Controls that must start enabled, among them the second LUT text and both PX4410 start
    // buttons.
    for (int id : std::initializer_list<int>{ID_SYSTEM_CLK_TEXT, ID_GATE_TIME_SPIN, ID_CHARGE_ALL, ID_START_READING, ID_LUT_TEXT + 1,
                                             ID_PX4410_START_1_TO_15, ID_PX4410_START_0, ID_QLM_REF + 1})
        EXPECT_TRUE(frame->FindWindow(id)->IsEnabled()) << id;
}

TEST_F(MainPanelTest, TextControlsHaveTheirTextsAndStyles)
{
    struct Text {
        int id;
        const char* value;
        bool processEnter;
        bool multiLine;
    };
    // Each row gives the starting text, whether Enter is passed to the control as an event of its
    // own (wxTE_PROCESS_ENTER), and whether it is multi-line; only the second LUT text is
    // multi-line.
    const Text cases[] = {
        {ID_LOG_FILE_TEXT,   "KRV",         false, false},
        {ID_SYSTEM_CLK_TEXT, "32.768",      true,  false},
        {ID_LOG_SPEED_TEXT,  "2500",        true,  false},
        {ID_LUT_TEXT + 1,    "40000,50000", false, true},
        {ID_LINEAR_A,        "1",           true,  false},
        {ID_LINEAR_B + 1,    "0",           true,  false},
        {ID_ZERO_OFFSET,     "0",           true,  false},
    };
    for (const Text& c : cases) {
        SCOPED_TRACE(c.id);
        auto* text = Get<wxTextCtrl>(c.id);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->GetValue(), c.value);
        EXPECT_EQ(text->HasFlag(wxTE_PROCESS_ENTER), c.processEnter);
        EXPECT_EQ(text->IsMultiLine(), c.multiLine);
    }
}

TEST_F(MainPanelTest, FontsFollowTheTables)
{
    // Read once; a control left on the toolkit's default must hold a font equal to it in every
    // respect.
    const wxFont guiDefault = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    struct Font {
        int id;
        wxFontFamily family;   // wxFONTFAMILY_UNKNOWN: the toolkit's default GUI font
        int size;
        wxFontWeight weight;
    };
    const Font cases[] = {
        {ID_START_READING,          wxFONTFAMILY_SWISS,   16, wxFONTWEIGHT_BOLD},
        {ID_SENSOR_TYPE_LABEL,      wxFONTFAMILY_SWISS,   11, wxFONTWEIGHT_BOLD},
        {ID_RECONNECT,              wxFONTFAMILY_SWISS,   9,  wxFONTWEIGHT_BOLD},
        {ID_SPI_STATUS_LABEL,       wxFONTFAMILY_SWISS,   10, wxFONTWEIGHT_BOLD},
        {ID_SENSOR_HZ + 1,          wxFONTFAMILY_MODERN,  18, wxFONTWEIGHT_BOLD},
        {ID_REFERENCE_COUNTS,       wxFONTFAMILY_MODERN,  12, wxFONTWEIGHT_BOLD},
        {ID_TEMPERATURE,            wxFONTFAMILY_MODERN,  18, wxFONTWEIGHT_BOLD},
        {ID_RECHARGES + 1,          wxFONTFAMILY_MODERN,  12, wxFONTWEIGHT_BOLD},
        {ID_CHIP_VERSION,           wxFONTFAMILY_SWISS,   8,  wxFONTWEIGHT_BOLD},
        {ID_CHARGE_STATE + 1,       wxFONTFAMILY_SWISS,   8,  wxFONTWEIGHT_BOLD},
        {ID_COMPENSATION_STATE,     wxFONTFAMILY_SWISS,   9,  wxFONTWEIGHT_NORMAL},
        {ID_SHOW_PLOT2,             wxFONTFAMILY_SWISS,   10, wxFONTWEIGHT_BOLD},
        {ID_LOG_TO_FILE,            wxFONTFAMILY_SWISS,   10, wxFONTWEIGHT_BOLD},
        {ID_FORMULA_LABEL + 1,      wxFONTFAMILY_SWISS,   10, wxFONTWEIGHT_BOLD},
        {ID_SYNC_CONFIG,            wxFONTFAMILY_UNKNOWN, 0,  wxFONTWEIGHT_NORMAL},
        {ID_LOG_SPEED_AUTO,         wxFONTFAMILY_UNKNOWN, 0,  wxFONTWEIGHT_NORMAL},
        {ID_KRV31A_NCHP,            wxFONTFAMILY_UNKNOWN, 0,  wxFONTWEIGHT_NORMAL},
        {ID_LOAD_COMPENSATION_FILE, wxFONTFAMILY_UNKNOWN, 0,  wxFONTWEIGHT_NORMAL},
        {ID_QLM_SWSR + 1,           wxFONTFAMILY_UNKNOWN, 0,  wxFONTWEIGHT_NORMAL},
        {ID_PX4410_E16N1,           wxFONTFAMILY_UNKNOWN, 0,  wxFONTWEIGHT_NORMAL},
        {ID_PX4410_WINDOW_TIME,     wxFONTFAMILY_UNKNOWN, 0,  wxFONTWEIGHT_NORMAL},
        {ID_PX4410_EGRP,            wxFONTFAMILY_UNKNOWN, 0,  wxFONTWEIGHT_NORMAL},
        {ID_PX4410_START_0,         wxFONTFAMILY_UNKNOWN, 0,  wxFONTWEIGHT_NORMAL},
    };
    for (const Font& c : cases) {
        SCOPED_TRACE(c.id);
        const wxFont font = frame->FindWindow(c.id)->GetFont();
        // A control on the default font is compared as a whole font, so size, weight and family
        // are not checked separately for it.
        if (c.family == wxFONTFAMILY_UNKNOWN) {
            EXPECT_EQ(font, guiDefault);
            continue;
        }
        EXPECT_EQ(font.GetPointSize(), c.size);
        EXPECT_EQ(font.GetWeight(), c.weight);
        EXPECT_EQ(font.GetStyle(), wxFONTSTYLE_NORMAL);
        EXPECT_FALSE(font.GetUnderlined());
        // The family is checked through fixed width: MODERN fonts must be fixed-width and SWISS
        // fonts must not.
        EXPECT_EQ(font.IsFixedWidth(), c.family == wxFONTFAMILY_MODERN);
    }
}

TEST_F(MainPanelTest, GroupBoxesAreUnnumberedBoldAndHoldNoChildren)
{
    struct Group {
        int page;
        const char* caption;
        int size;
        // Exactly this many boxes with the caption must be on the page; 2 means one box for each
        // sensor.
        int count;   // once per sensor, or once
    };
    const Group cases[] = {
        {kDashboard,    "Sensor 1",              12, 1},
        {kDashboard,    "Sensor readout",        10, 2},
        {kDashboard,    "Recharges",             8,  2},
        {kDashboard,    "Recharge control",      10, 2},
        {kDashboard,    "Log speed",             10, 1},
        {kKrv21a,       "Configuration Sensor 2", 12, 1},
        {kKrv31a,       "SET",                   10, 2},
        {kCompensation, "L.U.T.",                10, 2},
        {kCompensation, "Thermometer Sensor 1",  12, 1},
        {kQlm,          "Sensor 0",              12, 1},
        {kQlm,          "Sensor 1",              12, 1},
        {kQlm,          "REF",                   10, 2},
        {kPx4410,       "CONFIG",                12, 1},
        {kPx4410,       "CHARGE",                12, 1},
        {kPx4410,       "TKR",                   10, 1},
        {kPx4410,       "TK",                    10, 1},
        {kPx4410,       "ECOL",                  10, 1},
        {kPx4410,       "EGRP",                  10, 1},
    };
    for (const Group& c : cases) {
        SCOPED_TRACE(c.caption);
        int found = 0;
        for (wxWindow* w : PageWindow(c.page)->GetChildren()) {
            // Children that are not static boxes are skipped, and so are boxes with another
            // caption.
            auto* box = dynamic_cast<wxStaticBox*>(w);
            if (!box || box->GetLabel() != c.caption)
                continue;
            ++found;
            // A negative id means the box was created without an id of its own.
            EXPECT_LT(box->GetId(), 0);
            EXPECT_EQ(box->GetFont().GetPointSize(), c.size);
            EXPECT_EQ(box->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
            // Controls grouped by the box sit beside it on the page, not inside it, which keeps
            // them direct children of the page.
            EXPECT_TRUE(box->GetChildren().empty());
        }
        // The count must match exactly, so an extra box with the same caption fails as surely as a
        // missing one.
        EXPECT_EQ(found, c.count);
    }
}

TEST_F(MainPanelTest, ToolTips)
{
    struct Tip {
        int id;
        const char* text;
    };
    // Both NCHP copies carry the same tip.
    const Tip cases[] = {
        {ID_START_READING, "Starts automatic sensor reading"},
        {ID_RECONNECT,     "Reset the USB connection"},
        {ID_SET_TO_ZERO,   "Resets the TID to zero, based on the current readout"},
        {ID_FORCE_ALL,     "Configure each sensor so it triggers an automatic recharge to Target value. "
                           "Threshold set right below Target"},
        {ID_CLEAR_PLOTS,   "Clear data plots"},
        {ID_KRV31A_NCHP,     "0-> Recharge by charge pump, 1 -> Recharge by VB"},
        {ID_KRV31A_NCHP + 1, "0-> Recharge by charge pump, 1 -> Recharge by VB"},
    };
    // A missing tip reads as empty text and fails with the control's id.
    for (const Tip& c : cases)
        EXPECT_EQ(frame->FindWindow(c.id)->GetToolTipText(), c.text) << c.id;

    // NCHP's is the only tool tip on the chip and test-chip pages.
    for (int page : {kKrv21a, kKrv31a, kQlm, kPx4410}) {
        // Every other child of those pages, captions and boxes included, must have no tip at all.
        for (wxWindow* w : PageWindow(page)->GetChildren()) {
            if (w->GetId() != ID_KRV31A_NCHP && w->GetId() != ID_KRV31A_NCHP + 1) {
                EXPECT_TRUE(w->GetToolTipText().empty()) << w->GetId();
            }
        }
    }
}

TEST_F(MainPanelTest, SizesAndGauges)
{
    // The sizes the layout gives; a -1 leaves that dimension to the toolkit. For ID_RECONNECT,
    // {-1, 30} expects a least width of -1 and a least height of at least 30.
    const struct {
        int id;
        wxSize given;
    } sized[] = {
        {ID_START_READING,          {200, 35}},
        {ID_RECONNECT,              {-1, 30}},
        {ID_CHARGE_STATE + 1,       {110, 30}},
        {ID_SERIAL_STATUS_LABEL,    {200, -1}},
        {ID_REFERENCE_STATUS_LABEL, {500, -1}},
        {ID_LOG_TO_FILE,            {115, -1}},
    };
    for (const auto& c : sized) {
        SCOPED_TRACE(c.id);
        wxWindow* control = frame->FindWindow(c.id);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->GetMinSize(), Least(control, c.given));
    }
    // A multi-line text scrolls; it keeps the size it was given.
    EXPECT_EQ(Get<wxTextCtrl>(ID_LUT_TEXT)->GetMinSize(), wxSize(100, 180));
    // The logo's bitmap must keep its own size of 150 by 56.
    EXPECT_EQ(Get<wxStaticBitmap>(ID_LOGO)->GetBitmap().GetSize(), wxSize(150, 56));

    // The two gauges have consecutive ids, one for each sensor; each must be vertical, range 0 to
    // 100, start at 0 and keep a least size of 20 by 130.
    for (int s = 0; s < 2; ++s) {
        auto* gauge = Get<wxGauge>(ID_CHARGE_GAUGE + s);
        ASSERT_NE(gauge, nullptr);
        EXPECT_TRUE(gauge->IsVertical());
        EXPECT_EQ(gauge->GetRange(), 100);
        EXPECT_EQ(gauge->GetValue(), 0);
        EXPECT_EQ(gauge->GetMinSize(), wxSize(20, 130));
    }
}

TEST_F(MainPanelTest, EveryControlIsAChildOfItsPage)
{
    // Across every notebook page, no static box may have children of its own.
    for (size_t i = 0; i < notebook->GetPageCount(); ++i) {
        wxWindow* page = notebook->GetPage(i);
        for (wxWindow* w : page->GetChildren()) {
            if (auto* box = dynamic_cast<wxStaticBox*>(w)) {
                EXPECT_TRUE(box->GetChildren().empty()) << i << " " << box->GetLabel();
            }
        }
    }
    // Every control with an id of its own sits directly on a page or on the main panel.
    for (int id = ID_LOGO; id <= 31061; ++id) {
        // Ids without a window are skipped, and so is the notebook, which the check below does not
        // cover.
        wxWindow* w = frame->FindWindow(id);
        if (!w || id == ID_NOTEBOOK)
            continue;
        wxWindow* parent = w->GetParent();
        // The parent is either the main panel or a page, that is, a window whose parent is the
        // notebook; a control inside a nested panel or box fails.
        EXPECT_TRUE(parent == panel || parent->GetParent() == notebook) << id;
    }
}

TEST_F(MainPanelTest, SensorOneIsBuiltBeforeSensorTwo)
{
    struct Order {
        int lastOfFirst;
        int firstOfSecond;
    };
    const Order cases[] = {
        {ID_SENS, ID_SENSOR_HZ + 1},                       // dashboard, both groups of a column
        {ID_SENS + 1, ID_SYNC_CONFIG},                     // then the settings column
        {ID_KRV21A_TCNT, ID_KRV21A_E9S + 1},
        {ID_KRV31A_EPWR, ID_KRV31A_E9S + 1},
        {ID_THERMOMETER_OFFSET, ID_LUT_TEXT + 1},
        {ID_THERMOMETER_OFFSET + 1, ID_LOAD_COMPENSATION_FILE},
        // Within a column: the table's order, not the id order.
        {ID_KRV21A_NEN3V, ID_KRV21A_OUTPUT_MODE},
        {ID_KRV31A_SET, ID_KRV31A_EDIRT},
        {ID_LUT_TEXT, ID_COMPENSATION},
        {ID_CHARGE_GAUGE, ID_RECHARGE_THRESHOLD},
        {ID_WINDOW_MODE, ID_WINDOW_TIME},
        {ID_QLM_REF, ID_QLM_E9S + 1},
        {ID_QLM_SWSR, ID_QLM_REF},
    };
    for (const Order& c : cases) {
        // Each pair asserts that the last control of the first sensor's group has a lower
        // CreationIndex than the first control of the second sensor's.
        const int before = CreationIndex(c.lastOfFirst);
        const int after = CreationIndex(c.firstOfSecond);
        // A negative index for the first id stops the test, so that it cannot count as built
        // first.
        ASSERT_GE(before, 0) << c.lastOfFirst;
        EXPECT_LT(before, after) << c.lastOfFirst << " vs " << c.firstOfSecond;
    }
}

} // namespace

namespace {

// A field's spin control sits in the group that names it, not in a neighbour's.
TEST_F(MainPanelTest, FieldSpinsSitInTheirGroups)
{
    // A spin control's id and the caption of the static box whose sizer must hold it.
    struct Field {
        int id;
        const char* group;
    };
    const Field cases[] = {
        {ID_KRV31A_SET + 1,  "SET"},
        {ID_QLM_REF,         "REF"},
        {ID_QLM_REF + 1,     "REF"},
        {ID_PX4410_TKR,      "TKR"},
        {ID_PX4410_TK,       "TK"},
        {ID_PX4410_ECOL,     "ECOL"},
        {ID_PX4410_EGRP,     "EGRP"},
    };
    for (const Field& c : cases) {
        // The cast yields null when the sizer holding the control is not a static-box sizer, and
        // the assertion then reports that id.
        auto* group = dynamic_cast<wxStaticBoxSizer*>(frame->FindWindow(c.id)->GetContainingSizer());
        ASSERT_NE(group, nullptr) << c.id;
        // The box's caption names the group, so a spin placed in a neighbour's group fails on its
        // label.
        EXPECT_EQ(group->GetStaticBox()->GetLabel(), c.group) << c.id;
    }
}

// The test-chip page is built in the order of its table, which is its id order.
TEST_F(MainPanelTest, Px4410ControlsAreCreatedInIdOrder)
{
    // Each id up to the one before START_0 must exist and be created before the next id, so the
    // whole PX4410 range follows its id order.
    for (int id = ID_PX4410_E16N1; id < ID_PX4410_START_0; ++id) {
        ASSERT_GE(CreationIndex(id), 0) << id;
        EXPECT_LT(CreationIndex(id), CreationIndex(id + 1)) << id;
    }
}

} // namespace
