/*
 * Checks that the frame, built on a simulated board, finds which chip model answers and shapes its
 * panel to match: tabs, type label, disabled controls, spin ranges and the Factory menu.
 * DetectionFrameTest turns off automatic frame building, so each test first prepares the board and
 * then calls Start (or MakeFrame). TickAfter moves the simulated clock before each timer tick, and
 * the status labels are read after those ticks. Two tables drive the parameterized tests: kCases
 * lists detection outcomes, and kModels lists per-model defaults, reference windows and gating.
 * Other tests cover the state reset at construction, the socket list and data matrix, the register
 * defaults, and the consistency labels.
 */
#include "tests/support/GuiTest.h"

#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "frame/State.h"
#include "platform/d2xx/SimBoard.h"

namespace {

using BoardSetup = std::function<void()>;

// One detection scenario: `board` runs against the simulator before the frame exists, and `kind`
// is the sensor type the frame must then report.
struct DetectionCase {
    const char* name;
    BoardSetup board;
    uint8_t kind;
};

void Krv21aChips() { sim::SetChipKind(sim::ChipKind::KRV21A); }
void Krv31aChips() { sim::SetChipKind(sim::ChipKind::KRV31A); }

// Pins registers 0x05, 0x08 and 0x13 of one chip to the given bytes through sim::PinRegister;
// these are the registers the detection cases vary.
void PinIdentity(int chip, uint8_t reg5, uint8_t reg8, uint8_t chipId)
{
    sim::PinRegister(chip, 0x05, reg5);
    sim::PinRegister(chip, 0x08, reg8);
    sim::PinRegister(chip, 0x13, chipId);
}

// Only an untouched KRV-31A pair is detected as KRV-31A. A changed register 0x05 on chip 1, the
// pinned bytes on chip 0, or no controller at all each lead to SENSOR_KRV21A.
const DetectionCase kCases[] = {
    {"Krv21aSignature", [] { Krv21aChips(); PinIdentity(0, 0x5C, 0xA4, 0x01); }, SENSOR_KRV21A},
    {"Krv31aOnSensor1", [] { Krv31aChips(); }, SENSOR_KRV31A},
    {"MixedPair", [] { Krv31aChips(); sim::PinRegister(1, 0x05, 0x50); }, SENSOR_KRV21A},
    {"Krv21aOnSensor0Wins", [] { Krv31aChips(); PinIdentity(0, 0x5C, 0xA4, 0x01); }, SENSOR_KRV21A},
    {"NoControllerAnswering", [] { Krv31aChips(); sim::SetDeviceCount(0); }, SENSOR_KRV21A},
};

// ExpectPanelOf checks every id in these three lists. An id is disabled when it is in the shared
// list or in the list for the detected kind, and enabled otherwise. So on KRV-21A the charge-mode
// and REF controls must stay enabled.
const std::vector<int> kDisabledForBoth = {ID_CHARGE_ALL, ID_FORCE_ALL, ID_SYNC_CONFIG};
const std::vector<int> kDisabledFor21A = {ID_WINDOW_MODE, ID_WINDOW_MODE + 1};
const std::vector<int> kDisabledFor31A = {ID_CHARGE_MODE, ID_CHARGE_MODE + 1, ID_REF, ID_REF + 1};

class DetectionFrameTest : public FrameTest {
protected:
    // The base fixture must not build the frame yet, because detection runs during construction
    // and needs the board set up first.
    DetectionFrameTest() { autoMake = false; }

    // Builds the frame on a board that `board` has set up.
    void Start(const BoardSetup& board)
    {
        // Real time is switched off so that the simulated clock moves only when TickAfter advances
        // it.
        sim::SetRealTime(false);
        board();
        MakeFrame();
    }

    std::vector<std::string> Tabs()
    {
        std::vector<std::string> titles;
        wxNotebook* notebook = frame->GetNotebook();
        for (size_t i = 0; i < notebook->GetPageCount(); ++i)
            titles.push_back(notebook->GetPageText(i).ToStdString());
        return titles;
    }

    bool FactoryMenuEnabled()
    {
        wxMenuBar* bar = frame->GetMenuBar();
        const int factory = bar->FindMenu("Factory");
        EXPECT_NE(factory, wxNOT_FOUND);
        return bar->IsEnabledTop(factory);
    }

    // IsThisEnabled reads the control's own flag and ignores its parents, so a control on a
    // disabled or removed page still reports its own setting.
    bool Enabled(int id)
    {
        wxWindow* control = frame->FindWindow(id);
        EXPECT_NE(control, nullptr) << id;
        return control && control->IsThisEnabled();
    }

    // Checks everything detection should have changed. Example for KRV-21A: two tabs, "KRV-21A
    // KRV1DEMO", Factory menu disabled, TDIV spins 0..3, recharge spins 0..255. KRV-31A instead
    // gets three tabs, TDIV 0..1 and recharge 0..31. Both kinds must leave the procedure radio on
    // selection 6.
    void ExpectPanelOf(uint8_t kind)
    {
        const bool krv31a = kind == SENSOR_KRV31A;
        EXPECT_EQ(g_sensorType, kind);
        const std::vector<std::string> tabs =
            krv31a ? std::vector<std::string>{"Dashboard", "KRV-31A configurations", "Thermal compensation"}
                   : std::vector<std::string>{"Dashboard", "Thermal compensation"};
        EXPECT_EQ(Tabs(), tabs);
        EXPECT_EQ(frame->GetSensorTypeLabel()->GetLabel(),
                  krv31a ? "KRV-31A KRV1DEMO" : "KRV-21A KRV1DEMO");
        EXPECT_EQ(frame->GetProcedureRadio()->GetSelection(), 6);

        std::set<int> disabled(kDisabledForBoth.begin(), kDisabledForBoth.end());
        for (int id : krv31a ? kDisabledFor31A : kDisabledFor21A)
            disabled.insert(id);
        for (const auto* group : {&kDisabledForBoth, &kDisabledFor21A, &kDisabledFor31A}) {
            for (int id : *group)
                EXPECT_EQ(Enabled(id), disabled.count(id) == 0) << "control " << id;
        }
        EXPECT_EQ(FactoryMenuEnabled(), krv31a);

        const int tdivMax = krv31a ? 1 : 3;
        const int rechargeMax = krv31a ? 31 : 255;
        for (int s = 0; s < kSensorCount; ++s) {
            SCOPED_TRACE(testing::Message() << "sensor " << s);
            for (wxSpinCtrl* spin : {frame->GetRechargeThresholdSpin(s), frame->GetRechargeTargetSpin(s)}) {
                EXPECT_EQ(spin->GetMin(), 0);
                EXPECT_EQ(spin->GetMax(), rechargeMax);
            }
            EXPECT_EQ(frame->GetTdivSpin(s)->GetMin(), 0);
            EXPECT_EQ(frame->GetTdivSpin(s)->GetMax(), tdivMax);
        }
    }

    // Reads registers 0x09 through 0x0F of each simulated chip in address order and compares them
    // with the seven-byte block.
    void ExpectConfigurationOnChips(const std::vector<uint8_t>& block)
    {
        for (int chip = 0; chip < kSensorCount; ++chip) {
            std::vector<uint8_t> held;
            for (int a = 0x09; a <= 0x0F; ++a)
                held.push_back(sim::Register(chip, a));
            EXPECT_EQ(held, block) << "chip " << chip;
        }
    }

    void TickAfter(double ms)
    {
        sim::AdvanceTime(ms);
        Tick();
    }

    // A KRV-21A starts in gating mode: it has counted nothing until the end of
    // the first tick sends the first gate pulse.
    void FirstGate() { TickAfter(1000); }
};

// Parameterized over kCases; the custom name generator below uses each case's name instead of its
// index.
class DetectionTableTest : public DetectionFrameTest,
                           public testing::WithParamInterface<DetectionCase> {};

} // namespace

TEST_P(DetectionTableTest, AdaptsThePanelToTheKindFound)
{
    Start(GetParam().board);
    ExpectPanelOf(GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(StartUp, DetectionTableTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<DetectionCase>& info) {
                             return std::string(info.param.name);
                         });

// On KRV-31A the KRV-21A page leaves the notebook's page list but stays a child of the notebook.
// Its controls therefore still exist, are still returned by their getters, and keep values set on
// them.
TEST_F(DetectionFrameTest, RemovedPagesKeepTheirControls)
{
    Start(Krv31aChips);
    wxNotebook* notebook = frame->GetNotebook();
    wxCheckBox* e9s = frame->GetKrv21aE9sCheck(1);
    ASSERT_NE(e9s, nullptr);
    wxWindow* page = e9s->GetParent();
    EXPECT_EQ(page->GetParent(), notebook);
    EXPECT_EQ(notebook->FindPage(page), wxNOT_FOUND);

    const bool before = e9s->GetValue();
    e9s->SetValue(!before);
    EXPECT_EQ(frame->GetKrv21aE9sCheck(1)->GetValue(), !before);
    // The chip pages that stay are still in the notebook.
    EXPECT_NE(notebook->FindPage(frame->GetKrv31aE9sCheck(0)->GetParent()), wxNOT_FOUND);
}

// Dirty values are planted before MakeFrame, so these checks prove that construction itself zeroes
// the compensation state and resets both combos to selection 0.
TEST_F(DetectionFrameTest, ResetsTheCompensationStateOfBothSensors)
{
    sim::SetRealTime(false);
    for (int s = 0; s < kSensorCount; ++s) {
        g_sensor[s].radsOffset = 12.5;
        g_sensor[s].averagingOn = g_sensor[s].compensationOn = g_sensor[s].tempOffsetOn = 1;
    }
    MakeFrame();
    for (int s = 0; s < kSensorCount; ++s) {
        SCOPED_TRACE(testing::Message() << "sensor " << s);
        EXPECT_EQ(g_sensor[s].radsOffset, 0.0);
        EXPECT_EQ(g_sensor[s].averagingOn, 0);
        EXPECT_EQ(g_sensor[s].compensationOn, 0);
        EXPECT_EQ(g_sensor[s].tempOffsetOn, 0);
        EXPECT_EQ(frame->GetSensCombo(s)->GetSelection(), 0);
        EXPECT_EQ(frame->GetCompensationModeCombo(s)->GetSelection(), 0);
    }
    EXPECT_EQ(g_typeSuffix[SENSOR_KRV21A], "_21A");
    EXPECT_EQ(g_typeSuffix[SENSOR_KRV31A], "_31A");
}

// After start-up each sensor gets the same socket record, giving a single display entry and a
// single data-matrix row. A width of -1 marks a column whose width is not checked.
TEST_F(DetectionFrameTest, SocketListAndDataMatrix)
{
    Start(Krv21aChips);
    for (int k = 0; k < kSensorCount; ++k) {
        EXPECT_EQ(g_sensor[k].populated, 1);
        EXPECT_EQ(g_sensor[k].socketNumber, 253);
        EXPECT_EQ(g_sensor[k].tray, 0);
        EXPECT_EQ(g_sensor[k].carrier, 0);
        EXPECT_EQ(g_sensor[k].socket, 0);
    }
    wxComboBox* display = frame->GetDisplayCombo();
    ASSERT_EQ(display->GetCount(), 1u);
    EXPECT_EQ(display->GetString(0), "Socket 0-0-0");
    EXPECT_EQ(display->GetSelection(), 0);

    wxListCtrl* matrix = frame->GetDataMatrixList();
    const char* headings[] = {"Sck", "SN_0", "SN_1", "FSENS_0", "FSENS_1",
                              "FREF_0", "FREF_1", "TEMP_0", "TEMP_1"};
    const int widths[] = {45, -1, -1, 90, 90, 90, 90, 75, 75};
    ASSERT_EQ(matrix->GetColumnCount(), 9);
    ASSERT_EQ(matrix->GetItemCount(), 1);
    for (int c = 0; c < 9; ++c) {
        SCOPED_TRACE(testing::Message() << "column " << c);
        wxListItem column;
        column.SetMask(wxLIST_MASK_TEXT | wxLIST_MASK_FORMAT);
        ASSERT_TRUE(matrix->GetColumn(c, column));
        EXPECT_EQ(column.GetText(), headings[c]);
        EXPECT_EQ(column.GetAlign(), wxLIST_FORMAT_LEFT);
        if (widths[c] > 0) {
            EXPECT_EQ(matrix->GetColumnWidth(c), widths[c]);
        }
        EXPECT_EQ(matrix->GetItemText(0, c), "UNKNOWN");
    }
}

// The images are filled with 0xEE, so any register that SetSensorDefaults leaves alone still reads
// 0xEE. Here that is 0x0A, the threshold byte.
TEST_F(DetectionFrameTest, SetSensorDefaultsFillsBothImagesAndThePeriod)
{
    Start(Krv31aChips);
    for (auto& image : g_regImage)
        std::fill(std::begin(image.reg), std::end(image.reg), 0xEE);
    g_timerPeriodMs = 0;
    frame->SetSensorDefaults();
    EXPECT_EQ(g_timerPeriodMs, 2500);
    for (const auto& image : g_regImage) {
        EXPECT_EQ(std::vector<uint8_t>(image.reg + 0x09, image.reg + 0x10),
                  (std::vector<uint8_t>{0x0B, 0xEE, 0xC8, 0x79, 0x04, 0x06, 0x00}));
    }
}

// --- Consistency checks on the running board

TEST_F(DetectionFrameTest, ConsistentPairInsideTheWindow)
{
    // FirstGate lets the gated KRV-21A start counting, and the next tick gives the first judged
    // readings.
    Start(Krv21aChips);
    FirstGate();
    TickAfter(1000);
    EXPECT_EQ(frame->GetSerialStatusLabel()->GetLabel(), "Serial number consistency OK");
    EXPECT_EQ(frame->GetSerialStatusLabel()->GetForegroundColour(), *wxGREEN);
    EXPECT_EQ(frame->GetReferenceStatusLabel()->GetLabel(), "");
    EXPECT_EQ(frame->GetCounterStatusLabel()->GetLabel(), "Counters inside limits");
    EXPECT_EQ(frame->GetCounterStatusLabel()->GetForegroundColour(), *wxGREEN);
}

TEST_F(DetectionFrameTest, SerialNumbersThatDoNotPair)
{
    Start([] { Krv21aChips(); sim::SetSerials(257, 258); });
    TickAfter(1000);
    EXPECT_EQ(frame->GetSerialStatusLabel()->GetLabel(),
              "Warning! Some serial numbers are not consistent!!!");
    EXPECT_EQ(frame->GetSerialStatusLabel()->GetForegroundColour(), *wxRED);
}

TEST_F(DetectionFrameTest, OverflowLabelTurnsRedAndBackToGreen)
{
    Start(Krv21aChips);
    // The labels are read after two ticks. Clearing the forced overflow needs two more ticks
    // before the label turns green again.
    sim::ForceOverflow(1, false, true);
    TickAfter(1000);
    TickAfter(1000);
    EXPECT_EQ(frame->GetCounterStatusLabel()->GetLabel(), "Warning! some counters are overflown!!");
    EXPECT_EQ(frame->GetCounterStatusLabel()->GetForegroundColour(), *wxRED);

    sim::ForceOverflow(1, false, false);
    TickAfter(1000);
    TickAfter(1000);
    EXPECT_EQ(frame->GetCounterStatusLabel()->GetLabel(), "Counters inside limits");
    EXPECT_EQ(frame->GetCounterStatusLabel()->GetForegroundColour(), *wxGREEN);
}

// --- What differs between the two chip models, one row each

namespace {

// Sets the simulator's chip environment variable for as long as the object lives and removes it on
// destruction, so it does not leak into later tests.
class ChipSetting {
public:
    explicit ChipSetting(const char* chip) { setenv("KORVA_SIM_CHIP", chip, 1); }
    ~ChipSetting() { unsetenv("KORVA_SIM_CHIP"); }
};

// One row per chip model, holding what the tests expect from that model.
struct ChipModel {
    const char* name;
    const char* simChip;            // the board's own setting
    void (*chips)();                // the same through the board's API
    uint8_t kind;
    std::vector<uint8_t> defaults;  // registers 9 to 15 on the chips after start-up
    double refLowHz, refHighHz;
    // The sensor that ReferenceBelowTheWindowIsReported feeds lowRefHz and lowSensHz. lowRefHz
    // sits under refLowHz, for example 30000 against a window starting at 35000.
    int lowSensor;                  // a sensor given a reference below the window
    double lowRefHz, lowSensHz;
    const char* limitsWarning;
    bool gatedByTheBoard;           // counts nothing before the first gate pulse
};

void PrintTo(const ChipModel& model, std::ostream* out)
{
    *out << model.name;
}

// The two default blocks differ in every register except 0x0C and 0x0F. KRV-21A is gated, so it
// needs FirstGate before its readings count.
const ChipModel kModels[] = {
    {"Krv21a", "KRV-21A", Krv21aChips, SENSOR_KRV21A, {0x31, 0x1D, 0x42, 0x79, 0x01, 0x33, 0x00},
     35000.0, 60000.0, 1, 30000.0, 29000.0,
     "Warning! some REFERENCE values out of limits!!! Min = 35000, Max = 60000", true},
    // The threshold is zero: the defaults leave it as the zeroed image had it.
    {"Krv31a", "KRV-31A", Krv31aChips, SENSOR_KRV31A, {0x0B, 0x00, 0xC8, 0x79, 0x04, 0x06, 0x00},
     65000.0, 108000.0, 0, 60000.0, 59000.0,
     "Warning! some REFERENCE values out of limits!!! Min = 65000, Max = 108000", false},
};

class ChipModelTest : public DetectionFrameTest, public testing::WithParamInterface<ChipModel> {};

} // namespace

TEST_P(ChipModelTest, StartUpWritesTheDefaultsToTheChips)
{
    Start(GetParam().chips);
    ExpectConfigurationOnChips(GetParam().defaults);
}

// Two ticks are taken before the check; by then the measured fref must be under the window and the
// reference label must show the model's warning in red.
TEST_P(ChipModelTest, ReferenceBelowTheWindowIsReported)
{
    const ChipModel& model = GetParam();
    Start(model.chips);
    sim::SetFrequencies(model.lowSensor, model.lowRefHz, model.lowSensHz);
    TickAfter(1000);
    TickAfter(1000);
    EXPECT_LT(g_sensor[model.lowSensor].fref, model.refLowHz);
    EXPECT_EQ(frame->GetReferenceStatusLabel()->GetLabel(), model.limitsWarning);
    EXPECT_EQ(frame->GetReferenceStatusLabel()->GetForegroundColour(), *wxRED);
}

// From the board's own setting, start-up to judged ticks.
TEST_P(ChipModelTest, EndToEndOnTheBoard)
{
    // Here the model is chosen through the environment variable rather than SetChipKind.
    // sim::Reset runs after the variable is set, and Start gets an empty setup so nothing
    // overrides that choice.
    const ChipModel& model = GetParam();
    ChipSetting chip(model.simChip);
    sim::Reset();
    Start([] {});
    ExpectPanelOf(model.kind);
    EXPECT_EQ(g_limRefLow, model.refLowHz);
    EXPECT_EQ(g_limRefHigh, model.refHighHz);
    // Without the first gate pulse a KRV-21A would have counted nothing when the loop reads its
    // labels.
    if (model.gatedByTheBoard)
        FirstGate();
    // Four ticks in a row must each stay consistent, so a reading that drifts out of the window on
    // a later tick is caught.
    for (int tick = 0; tick < 4; ++tick) {
        TickAfter(1000);
        EXPECT_EQ(frame->GetSerialStatusLabel()->GetLabel(), "Serial number consistency OK");
        EXPECT_EQ(frame->GetReferenceStatusLabel()->GetLabel(), "") << g_sensor[0].fref;
        EXPECT_EQ(frame->GetCounterStatusLabel()->GetLabel(), "Counters inside limits");
    }
}

INSTANTIATE_TEST_SUITE_P(BothModels, ChipModelTest, testing::ValuesIn(kModels),
                         [](const testing::TestParamInfo<ChipModel>& info) {
                             return std::string(info.param.name);
                         });
