// Connecting the board, starting and stopping the reading, the tick, and the
// routing of events through the main frame's table, on the simulated board.
#include "tests/support/GuiTest.h"

#include <algorithm>
#include <functional>

#include "frame/State.h"
#include "platform/d2xx/SimBoard.h"

namespace {

std::string Hex(const std::vector<uint8_t>& bytes)
{
    std::string out;
    char buf[4];
    for (uint8_t b : bytes) {
        snprintf(buf, sizeof buf, out.empty() ? "%02X" : " %02X", b);
        out += buf;
    }
    return out;
}

std::vector<std::string> HexWrites(int channel)
{
    std::vector<std::string> out;
    for (const auto& w : sim::Writes(channel))
        out.push_back(Hex(w));
    return out;
}

bool Contains(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

long CountContaining(const std::vector<std::string>& lines, const std::string& part)
{
    return std::count_if(lines.begin(), lines.end(),
                         [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

} // namespace

class ReadingTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        // Logging has its own tests; here START must not write files into the build tree.
        frame->GetLogToFileCheck()->SetValue(false);
        g_sensor[0].populated = g_sensor[1].populated = 1;
    }
    void Start() { Click(frame->GetStartReadingButton()); }
};

TEST_F(FrameTest, StartUpSendsTheExactSetUpOfBothChannels)
{
    const auto trace = sim::TraceLines();
    const auto at = [&](const std::string& line) {
        return std::find(trace.begin(), trace.end(), line) - trace.begin();
    };
    // Channel A is set up completely before channel B is opened.
    EXPECT_LT(at("A> 80 1A 9B 82 00 00 86 B6 00 80 1A 9B"), at("B: open"));
    EXPECT_LT(at("B: open"), at("B> 80 20 A2 82 00 00 86 B6 00 85"));
    EXPECT_LT(at("B> 80 20 A2 82 00 00 86 B6 00 85"), at("B> 80 A0 A2"));
    EXPECT_LT(static_cast<size_t>(at("B> 80 A0 A2")), trace.size());
    // The strobe of the start-up sequence follows: two transfers with B bit 7 high.
    const auto strobe = at("B> 80 80 A2");
    ASSERT_LT(static_cast<size_t>(strobe + 1), trace.size());
    EXPECT_EQ(trace[strobe + 1], "B> 80 A0 A2");

    // Detection's search for the compensation file follows the connection
    // and has the last word in the status field.
    EXPECT_EQ(StatusText(), "No Compensation file found");
    EXPECT_EQ(frame->GetBoardStatusLabel()->GetLabel(), "Board connected");
    EXPECT_EQ(frame->GetReconnectButton()->GetBackgroundColour(), *wxGREEN);
    EXPECT_TRUE(frame->GetStartReadingButton()->IsEnabled());
    EXPECT_TRUE(log->errors.empty());
}

class NoBoardTest : public FrameTest {
protected:
    NoBoardTest() { autoMake = false; }
};

TEST_F(NoBoardTest, StartUpWithoutBoardStillShowsTheWindowDisconnected)
{
    sim::SetDeviceCount(0);
    MakeFrame();
    EXPECT_EQ(StatusText(), "No Compensation file found");   // after the connection's text
    EXPECT_EQ(frame->GetBoardStatusLabel()->GetLabel(), "Board disconnected");
    EXPECT_EQ(frame->GetReconnectButton()->GetBackgroundColour(), *wxRED);
    EXPECT_FALSE(frame->GetStartReadingButton()->IsEnabled());
    EXPECT_EQ(frame->GetStartReadingButton()->GetLabel(), "START READING");
    EXPECT_TRUE(frame->GetLogToFileCheck()->IsEnabled());
    EXPECT_FALSE(frame->Timer()->IsRunning());
    ASSERT_EQ(log->errors.size(), 1u);
    EXPECT_EQ(log->errors[0], "Controller not connected, please check USB and press 'Reconnect' button.");
    // The start-up reads got no answer; the SPI label must not call that good.
    EXPECT_EQ(frame->GetSpiStatusLabel()->GetLabel(), "SPI has some errors");
}

TEST_F(ReadingTest, StartAndStopSwitchTimerButtonAndLogCheck)
{
    wxButton* start = frame->GetStartReadingButton();
    Start();
    EXPECT_EQ(start->GetLabel(), "READING...");
    EXPECT_EQ(start->GetBackgroundColour(), *wxBLUE);
    EXPECT_EQ(start->GetForegroundColour(), *wxWHITE);
    EXPECT_TRUE(frame->Timer()->IsRunning());
    EXPECT_EQ(frame->Timer()->GetInterval(), g_timerPeriodMs);
    EXPECT_FALSE(frame->GetLogToFileCheck()->IsEnabled());
    EXPECT_TRUE(frame->PlotFrame1()->IsShown());
    EXPECT_TRUE(frame->PlotFrame2()->IsShown());

    Start();
    EXPECT_EQ(start->GetLabel(), "START READING");
    EXPECT_EQ(start->GetBackgroundColour(), *wxLIGHT_GREY);
    EXPECT_EQ(start->GetForegroundColour(), *wxBLACK);
    EXPECT_FALSE(frame->Timer()->IsRunning());
    EXPECT_TRUE(frame->GetLogToFileCheck()->IsEnabled());
}

TEST_F(ReadingTest, StartClearsChargeEnableInTheImagesAndChips)
{
    for (auto& image : g_regImage)
        image[0x0D] |= 0x40;
    sim::ClearRecords();
    Start();
    EXPECT_EQ(g_regImage[0][0x0D] & 0x40, 0);
    EXPECT_EQ(g_regImage[1][0x0D] & 0x40, 0);
    EXPECT_EQ(sim::Register(0, 0x0D) & 0x40, 0);
    EXPECT_EQ(sim::Register(1, 0x0D) & 0x40, 0);
    // Without "Log to file" the start strobes once and reads nothing before the first tick.
    EXPECT_EQ(CountContaining(HexWrites(1), "80 80 A2"), 1);
    EXPECT_TRUE(sim::Reads(0).empty());
}

TEST_F(ReadingTest, EachTickReadsTwentyOneAndWritesSevenRegistersPerSensor)
{
    Start();
    sim::ClearRecords();
    Tick();

    const auto writes = HexWrites(0);
    // Burst read command of each sensor: data line out, read from 0, data line in, 21 bytes.
    EXPECT_EQ(CountContaining(writes, "11 00 00 80 80 0A 99 20 14 00"), 1) << "sensor 0";
    EXPECT_EQ(CountContaining(writes, "11 00 00 80 80 12 99 20 14 00"), 1) << "sensor 1";
    const auto reads = sim::Reads(0);
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(reads[0].size(), 21u);
    EXPECT_EQ(reads[1].size(), 21u);

    // Burst write of 0x09..0x0F from the image, with the data line driven again.
    for (int k = 0; k < 2; ++k) {
        std::vector<uint8_t> frameBytes = {0x80, static_cast<uint8_t>(k == 0 ? 0x0A : 0x12), 0x9B,
                                           0x11, 0x07, 0x00, 0x49};
        for (int a = 0x09; a <= 0x0F; ++a)
            frameBytes.push_back(g_regImage[k][a]);
        EXPECT_TRUE(Contains(writes, Hex(frameBytes))) << "sensor " << k;
    }
    EXPECT_TRUE(frame->Timer()->IsRunning());
    EXPECT_EQ(g_cycleBusy, 0);
}

TEST_F(ReadingTest, ReadBackErrorsShowOnlyFromTheFourthTick)
{
    Start();
    // The chip answers a configuration byte that differs from what was written.
    sim::PinRegister(0, 0x0C, static_cast<uint8_t>(g_regImage[0][0x0C] ^ 0x01));
    for (int tick = 1; tick <= 3; ++tick) {
        Tick();
        EXPECT_EQ(g_started, 0) << "tick " << tick;
        EXPECT_EQ(frame->GetSpiStatusLabel()->GetLabel(), "SPI communication OK") << "tick " << tick;
    }
    Tick();
    EXPECT_EQ(g_started, 1);
    // Sensor 1, checked last, reads back cleanly and sets the label last.
    EXPECT_EQ(frame->GetSpiStatusLabel()->GetLabel(), "SPI communication OK");

    g_sensor[1].populated = 0;
    Tick();
    EXPECT_EQ(frame->GetSpiStatusLabel()->GetLabel(), "SPI has some errors");
    EXPECT_EQ(frame->GetSpiStatusLabel()->GetForegroundColour(), *wxRED);
}

// A pulled cable leaves last cycle's bytes in the read buffers, which compare
// clean; the label shows the failed transfer from the first tick on.
TEST_F(ReadingTest, AReadThatGetsNoAnswerShowsAsAnSpiError)
{
    wxStaticText* spi = frame->GetSpiStatusLabel();
    Start();
    Tick();
    EXPECT_EQ(spi->GetLabel(), "SPI communication OK");

    sim::Unplug();
    Tick();
    EXPECT_EQ(g_started, 0);
    EXPECT_EQ(spi->GetLabel(), "SPI has some errors");
    EXPECT_EQ(spi->GetForegroundColour(), *wxRED);

    // Only sensor 0 is read; its failure alone sets the label.
    g_sensor[1].populated = 0;
    Tick();
    EXPECT_EQ(spi->GetLabel(), "SPI has some errors");

    // Reconnecting under the running timer: the next tick reads again.
    sim::Replug();
    Click(frame->GetReconnectButton());
    EXPECT_EQ(frame->GetStartReadingButton()->GetLabel(), "READING...");
    Tick();
    EXPECT_EQ(spi->GetLabel(), "SPI communication OK");
    EXPECT_EQ(spi->GetForegroundColour(), *wxGREEN);
}

// A frame that comes back short must not mix this cycle's first bytes with the
// last cycle's others: the read-back and the conversion see the last good frame.
TEST_F(ReadingTest, AShortReadKeepsTheLastGoodFrameAndShowsAnSpiError)
{
    g_sensor[1].populated = 0;   // sensor 0 alone sets the label
    Start();
    Tick();
    const sRegImage lastGood = g_regReadBuf[0];
    sim::PinRegister(0, 0x03, static_cast<uint8_t>(lastGood[0x03] ^ 0xFF));

    sim::ShortenNextRead(10);
    Tick();
    EXPECT_EQ(std::vector<uint8_t>(lastGood.reg, lastGood.reg + 21),
              std::vector<uint8_t>(g_regReadBuf[0].reg, g_regReadBuf[0].reg + 21));
    EXPECT_EQ(frame->GetSpiStatusLabel()->GetLabel(), "SPI has some errors");

    Tick();
    EXPECT_EQ(g_regReadBuf[0][0x03], static_cast<uint8_t>(lastGood[0x03] ^ 0xFF));
    EXPECT_EQ(frame->GetSpiStatusLabel()->GetLabel(), "SPI communication OK");
}

TEST_F(ReadingTest, FirstPlotPointComesOnTheFourthTickAfterStart)
{
    Start();
    for (int tick = 1; tick <= 3; ++tick) {
        Tick();
        EXPECT_TRUE(g_plotSensor1X.empty()) << "tick " << tick;
    }
    Tick();
    ASSERT_EQ(g_plotSensor1X.size(), 1u);
    EXPECT_EQ(g_plotSensor1X[0], 4.0);
}

TEST_F(ReadingTest, ExternalGateEndsEveryTickWithTwoGatePulses)
{
    Start();
    g_regImage[1][0x0E] |= 0x01;  // WMODE: gated by the board
    frame->GetGateTimeSpin()->SetValue(250);
    Tick();
    ASSERT_EQ(g_sensor[1].externalGate, 1);
    sim::ClearRecords();
    Tick();
    const auto writes = sim::Writes(1);
    const auto pulses = std::count_if(writes.begin(), writes.end(), [](const std::vector<uint8_t>& w) {
        return w.size() == 1029 && w[0] == 0x11 && w[1] == 0x01 && w[2] == 0x04 && w[1027] == 0xF0;
    });
    EXPECT_EQ(pulses, 2);
}

TEST_F(ReadingTest, SkippedDisplayIsClearedByTheNextTick)
{
    Start();
    for (int tick = 0; tick < 4; ++tick)
        Tick();
    const size_t points = g_plotSensor1X.size();
    g_skipDisplay = 1;
    Tick();
    EXPECT_EQ(g_plotSensor1X.size(), points);
    EXPECT_EQ(g_skipDisplay, 0);
    Tick();
    EXPECT_EQ(g_plotSensor1X.size(), points + 1);
}

TEST_F(ReadingTest, ReconnectWithBoardPulledStopsTheReadingAndRecoversAfterwards)
{
    Start();
    sim::Unplug();
    Tick();  // frames fail quietly; the tick still completes
    EXPECT_TRUE(frame->Timer()->IsRunning());

    Click(frame->GetReconnectButton());
    EXPECT_FALSE(frame->Timer()->IsRunning());
    EXPECT_EQ(frame->GetStartReadingButton()->GetLabel(), "START READING");
    EXPECT_FALSE(frame->GetStartReadingButton()->IsEnabled());
    EXPECT_EQ(StatusText(), "Controller not connected");

    sim::Replug();
    Click(frame->GetReconnectButton());
    EXPECT_EQ(StatusText(), "Controller connected");
    EXPECT_EQ(frame->GetBoardStatusLabel()->GetLabel(), "Board connected");
    EXPECT_TRUE(frame->GetStartReadingButton()->IsEnabled());
    Start();
    sim::ClearRecords();
    Tick();
    EXPECT_EQ(sim::Reads(0).size(), 2u);
}

TEST_F(ReadingTest, UnplugAfterSettingIsRecoveredByReconnect)
{
    Start();
    sim::SetUnplugAfter(0);
    Tick();
    EXPECT_TRUE(sim::Unplugged());
    Click(frame->GetReconnectButton());  // a new device list stands for plugging it in again
    EXPECT_EQ(StatusText(), "Controller connected");
    sim::ClearRecords();
    Tick();
    EXPECT_EQ(sim::Reads(0).size(), 2u);
}

// Which handler took an event shows in what it leaves behind: the
// configuration handlers set the skip flag, the generic ones also clear ECH
// with a status text; the particular entries do neither.
TEST_F(ReadingTest, SpecificEntriesWinOverCatchAlls)
{
    const std::string precaution =
        "Charge disabled as precaution due to configuration change. Please set ECH to 1 again if needed.";
    struct Case {
        const char* what;
        std::function<void()> act;
        bool skip;
        bool precautionText;
    };
    const Case cases[] = {
        {"Log to file reaches the check-box catch-all", [&] { Click(frame->GetLogToFileCheck()); }, true, true},
        {"ECH has its own handler", [&] { Click(frame->GetEchCheck(1)); }, true, false},
        {"Show Plot has its own handler", [&] { Click(frame->GetShowPlot2Check()); }, false, false},
        {"Display has its own handler", [&] { Choose(frame->GetDisplayCombo(), 0); }, false, false},
        {"any spin control", [&] { Spin(frame->GetTdivSpin(0), 1); }, true, true},
        {"any other combo box", [&] { Choose(frame->GetChargeModeCombo(1), 1); }, true, true},
        {"Auto goes to the Enter handler", [&] { Click(frame->GetLogSpeedAutoCheck()); }, true, true},
    };
    for (const auto& c : cases) {
        g_skipDisplay = 0;
        frame->SetStatusText("", 0);
        c.act();
        EXPECT_EQ(g_skipDisplay != 0, c.skip) << c.what;
        EXPECT_EQ(StatusText() == precaution, c.precautionText) << c.what;
    }

    // Enter in a text control that asks for it.
    g_skipDisplay = 0;
    wxCommandEvent enter(wxEVT_TEXT_ENTER, ID_SYSTEM_CLK_TEXT);
    enter.SetEventObject(frame->GetSystemClkText());
    frame->GetSystemClkText()->ProcessWindowEvent(enter);
    EXPECT_EQ(g_skipDisplay, 1);
}

TEST_F(FrameTest, ExitInAPlotWindowClosesTheWholeApplication)
{
    wxCommandEvent ev(wxEVT_MENU, ID_PLOT_EXIT);
    ev.SetEventObject(frame->PlotFrame2());
    frame->PlotFrame2()->ProcessWindowEvent(ev);
    EXPECT_TRUE(wxTheApp->IsScheduledForDestruction(frame));
    wxTheApp->ProcessIdle();  // the toolkit destroys the frame
    frame = nullptr;
}

namespace {

// What a getter found: the control's id, or -1 for none, and whether the control
// is of the type the getter returns (the lookup itself only casts).
struct Found {
    int id;
    bool ofItsType;
};

template <class T>
Found Inspect(T* control)
{
    wxWindow* window = control;
    return {window ? window->GetId() : -1, dynamic_cast<T*>(window) != nullptr};
}

struct GetterCase {
    std::function<Found(cMainFrame*, int)> find;
    int id;          // of sensor 0's control
    bool perSensor;  // the getter takes the sensor index, which the id adds
};

template <class T>
GetterCase Getter(T* (cMainFrame::*get)(int), int base)
{
    return {[get](cMainFrame* frame, int s) { return Inspect((frame->*get)(s)); }, base, true};
}

template <class T>
GetterCase Getter(T* (cMainFrame::*get)(), int id)
{
    return {[get](cMainFrame* frame, int) { return Inspect((frame->*get)()); }, id, false};
}

} // namespace

// Each getter finds the control of its own id, of the type it returns; a
// per-sensor getter adds the sensor index to its base.
TEST_F(FrameTest, GettersFindTheControlsOfTheirIds)
{
    using F = cMainFrame;
    const GetterCase getters[] = {
        Getter(&F::GetVersionLabel, ID_VERSION_LABEL),
        Getter(&F::GetStartReadingButton, ID_START_READING),
        Getter(&F::GetSensorTypeLabel, ID_SENSOR_TYPE_LABEL),
        Getter(&F::GetBoardStatusLabel, ID_BOARD_STATUS_LABEL),
        Getter(&F::GetReconnectButton, ID_RECONNECT),
        Getter(&F::GetDisplayCombo, ID_DISPLAY_COMBO),
        Getter(&F::GetNotebook, ID_NOTEBOOK),
        Getter(&F::GetSerialStatusLabel, ID_SERIAL_STATUS_LABEL),
        Getter(&F::GetReferenceStatusLabel, ID_REFERENCE_STATUS_LABEL),
        Getter(&F::GetCounterStatusLabel, ID_COUNTER_STATUS_LABEL),
        Getter(&F::GetSpiStatusLabel, ID_SPI_STATUS_LABEL),
        Getter(&F::GetSyncConfigCheck, ID_SYNC_CONFIG),
        Getter(&F::GetChargeAllButton, ID_CHARGE_ALL),
        Getter(&F::GetForceAllButton, ID_FORCE_ALL),
        Getter(&F::GetShowPlot1Check, ID_SHOW_PLOT1),
        Getter(&F::GetShowPlot2Check, ID_SHOW_PLOT2),
        Getter(&F::GetLogFileText, ID_LOG_FILE_TEXT),
        Getter(&F::GetLogToFileCheck, ID_LOG_TO_FILE),
        Getter(&F::GetSystemClkText, ID_SYSTEM_CLK_TEXT),
        Getter(&F::GetGateTimeSpin, ID_GATE_TIME_SPIN),
        Getter(&F::GetLogSpeedText, ID_LOG_SPEED_TEXT),
        Getter(&F::GetLogSpeedAutoCheck, ID_LOG_SPEED_AUTO),
        Getter(&F::GetSensorHzLabel, ID_SENSOR_HZ),
        Getter(&F::GetReferenceHzLabel, ID_REFERENCE_HZ),
        Getter(&F::GetRechargesLabel, ID_RECHARGES),
        Getter(&F::GetChargeStateButton, ID_CHARGE_STATE),
        Getter(&F::GetCompensationStateLabel, ID_COMPENSATION_STATE),
        Getter(&F::GetRechargeThresholdSpin, ID_RECHARGE_THRESHOLD),
        Getter(&F::GetThresholdHzLabel, ID_THRESHOLD_HZ),
        Getter(&F::GetRechargeTargetSpin, ID_RECHARGE_TARGET),
        Getter(&F::GetTargetHzLabel, ID_TARGET_HZ),
        Getter(&F::GetTdivSpin, ID_TDIV),
        Getter(&F::GetChargeModeCombo, ID_CHARGE_MODE),
        Getter(&F::GetEchCheck, ID_ECH),
        Getter(&F::GetForcechCheck, ID_FORCECH),
        Getter(&F::GetWindowTimeCombo, ID_WINDOW_TIME),
        Getter(&F::GetTemperatureLabel, ID_TEMPERATURE),
        Getter(&F::GetChargeGauge, ID_CHARGE_GAUGE),
        Getter(&F::GetSerialLabel, ID_SERIAL),
        Getter(&F::GetChipVersionLabel, ID_CHIP_VERSION),
        Getter(&F::GetSensorCountsLabel, ID_SENSOR_COUNTS),
        Getter(&F::GetReferenceCountsLabel, ID_REFERENCE_COUNTS),
        Getter(&F::GetWindowModeCombo, ID_WINDOW_MODE),
        Getter(&F::GetKrv21aE9sCheck, ID_KRV21A_E9S),
        Getter(&F::GetKrv21aSnrfCheck, ID_KRV21A_SNRF),
        Getter(&F::GetKrv21aNeidcmCheck, ID_KRV21A_NEIDCM),
        Getter(&F::GetKrv21aEnoscCheck, ID_KRV21A_ENOSC),
        Getter(&F::GetKrv21aNelfCheck, ID_KRV21A_NELF),
        Getter(&F::GetKrv21aEntempCheck, ID_KRV21A_ENTEMP),
        Getter(&F::GetKrv21aNebufCheck, ID_KRV21A_NEBUF),
        Getter(&F::GetKrv21aNasnrCheck, ID_KRV21A_NASNR),
        Getter(&F::GetKrv21aEdirtCheck, ID_KRV21A_EDIRT),
        Getter(&F::GetKrv21aLownCheck, ID_KRV21A_LOWN),
        Getter(&F::GetKrv21aDanfgCheck, ID_KRV21A_DANFG),
        Getter(&F::GetKrv21aChfiltCheck, ID_KRV21A_CHFILT),
        Getter(&F::GetKrv21aMintocCheck, ID_KRV21A_MINTOC),
        Getter(&F::GetKrv21aStdCheck, ID_KRV21A_STD),
        Getter(&F::GetKrv21aOutputModeCombo, ID_KRV21A_OUTPUT_MODE),
        Getter(&F::GetRefSpin, ID_REF),
        Getter(&F::GetKrv21aSwsnrfCheck, ID_KRV21A_SWSNRF),
        Getter(&F::GetKrv21aEnitestCheck, ID_KRV21A_ENITEST),
        Getter(&F::GetKrv21aTzapCheck, ID_KRV21A_TZAP),
        Getter(&F::GetKrv21aTcntCheck, ID_KRV21A_TCNT),
        Getter(&F::GetSensCombo, ID_SENS),
        Getter(&F::GetKrv21aNen3vCheck, ID_KRV21A_NEN3V),
        Getter(&F::GetQlmE9sCheck, ID_QLM_E9S),
        Getter(&F::GetQlmSnrfCheck, ID_QLM_SNRF),
        Getter(&F::GetQlmNeidcmCheck, ID_QLM_NEIDCM),
        Getter(&F::GetQlmEnoscCheck, ID_QLM_ENOSC),
        Getter(&F::GetQlmNelfCheck, ID_QLM_NELF),
        Getter(&F::GetQlmEntempCheck, ID_QLM_ENTEMP),
        Getter(&F::GetQlmNebufCheck, ID_QLM_NEBUF),
        Getter(&F::GetQlmNasnrCheck, ID_QLM_NASNR),
        Getter(&F::GetQlmEbwrCheck, ID_QLM_EBWR),
        Getter(&F::GetQlmSwsrCheck, ID_QLM_SWSR),
        Getter(&F::GetQlmRefSpin, ID_QLM_REF),
        Getter(&F::GetKrv31aE9sCheck, ID_KRV31A_E9S),
        Getter(&F::GetKrv31aSnrfCheck, ID_KRV31A_SNRF),
        Getter(&F::GetKrv31aNeidcmCheck, ID_KRV31A_NEIDCM),
        Getter(&F::GetKrv31aEnoscCheck, ID_KRV31A_ENOSC),
        Getter(&F::GetKrv31aNelfCheck, ID_KRV31A_NELF),
        Getter(&F::GetKrv31aEntempCheck, ID_KRV31A_ENTEMP),
        Getter(&F::GetKrv31aNebufCheck, ID_KRV31A_NEBUF),
        Getter(&F::GetKrv31aNasnrCheck, ID_KRV31A_NASNR),
        Getter(&F::GetKrv31aEdirtCheck, ID_KRV31A_EDIRT),
        Getter(&F::GetKrv31aLownCheck, ID_KRV31A_LOWN),
        Getter(&F::GetKrv31aMintocCheck, ID_KRV31A_MINTOC),
        Getter(&F::GetKrv31aE2vCheck, ID_KRV31A_E2V),
        Getter(&F::GetKrv31aEnmcCheck, ID_KRV31A_ENMC),
        Getter(&F::GetKrv31aEawrCheck, ID_KRV31A_EAWR),
        Getter(&F::GetKrv31aEvbchpCheck, ID_KRV31A_EVBCHP),
        Getter(&F::GetKrv31aNchpCheck, ID_KRV31A_NCHP),
        Getter(&F::GetKrv31aEndchCheck, ID_KRV31A_ENDCH),
        Getter(&F::GetKrv31aFchCheck, ID_KRV31A_FCH),
        Getter(&F::GetKrv31aEpwrCheck, ID_KRV31A_EPWR),
        Getter(&F::GetKrv31aSetSpin, ID_KRV31A_SET),
        Getter(&F::GetCompensationCheck, ID_COMPENSATION),
        Getter(&F::GetCompensationModeCombo, ID_COMPENSATION_MODE),
        Getter(&F::GetLinearAText, ID_LINEAR_A),
        Getter(&F::GetLinearBText, ID_LINEAR_B),
        Getter(&F::GetSensitivitySpin, ID_SENSITIVITY),
        Getter(&F::GetThermometerOffsetSpin, ID_THERMOMETER_OFFSET),
        Getter(&F::GetAveragingCheck, ID_AVERAGING),
        Getter(&F::GetAverageWindowSpin, ID_AVERAGE_WINDOW),
        Getter(&F::GetThermometerCheck, ID_THERMOMETER),
        Getter(&F::GetFormulaLabel, ID_FORMULA_LABEL),
        Getter(&F::GetLutText, ID_LUT_TEXT),
        Getter(&F::GetZeroOffsetText, ID_ZERO_OFFSET),
        Getter(&F::GetManualSelectionCheck, ID_MANUAL_SELECTION),
        Getter(&F::GetManualSnSpin, ID_MANUAL_SN_SPIN),
        Getter(&F::GetCustomerText, ID_CUSTOMER_TEXT),
        Getter(&F::GetOperatorText, ID_OPERATOR_TEXT),
        Getter(&F::GetCommentText, ID_COMMENT_TEXT),
        Getter(&F::GetProgramZapButton, ID_PROGRAM_ZAP),
        Getter(&F::GetZapLogText, ID_ZAP_LOG_TEXT),
        Getter(&F::GetPx4410E16n1Check, ID_PX4410_E16N1),
        Getter(&F::GetPx4410EglobCheck, ID_PX4410_EGLOB),
        Getter(&F::GetPx4410NstbyCheck, ID_PX4410_NSTBY),
        Getter(&F::GetPx4410WindowTimeCombo, ID_PX4410_WINDOW_TIME),
        Getter(&F::GetPx4410TkrSpin, ID_PX4410_TKR),
        Getter(&F::GetPx4410TkSpin, ID_PX4410_TK),
        Getter(&F::GetPx4410RowhnlCheck, ID_PX4410_ROWHNL),
        Getter(&F::GetPx4410EcolSpin, ID_PX4410_ECOL),
        Getter(&F::GetPx4410EgrpSpin, ID_PX4410_EGRP),
        Getter(&F::GetPx4410EnvbCheck, ID_PX4410_ENVB),
        Getter(&F::GetPx4410Start1to15Button, ID_PX4410_START_1_TO_15),
        Getter(&F::GetPx4410Start0Button, ID_PX4410_START_0),
        Getter(&F::GetDataMatrixList, ID_DATA_MATRIX_LIST),
        Getter(&F::GetProcedureRadio, ID_PROCEDURE_RADIO),
    };
    for (const GetterCase& getter : getters) {
        for (int s = 0; s < (getter.perSensor ? kSensorCount : 1); ++s) {
            const Found found = getter.find(frame, s);
            EXPECT_EQ(found.id, getter.id + s) << "getter of id " << getter.id << ", sensor " << s;
            EXPECT_TRUE(found.ofItsType) << "getter of id " << getter.id << ", sensor " << s;
        }
    }
}

// A tick's own reading of the flag lets nothing in between; from a nested event
// loop inside a tick both entry points wait until the tick is over.
TEST_F(ReadingTest, BusyCycleDefersStartAndPausedWorkUntilItEnds)
{
    g_cycleBusy = 1;
    Start();
    int runs = 0;
    bool timerRanDuringWork = true;
    frame->RunWithTimerPaused([&] {
        ++runs;
        timerRanDuringWork = frame->Timer()->IsRunning();
    });
    EXPECT_EQ(frame->GetStartReadingButton()->GetLabel(), "START READING");
    EXPECT_FALSE(frame->Timer()->IsRunning());
    EXPECT_EQ(runs, 0);

    g_cycleBusy = 0;
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(frame->GetStartReadingButton()->GetLabel(), "READING...");
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(timerRanDuringWork);
    EXPECT_TRUE(frame->Timer()->IsRunning());
    EXPECT_EQ(frame->Timer()->GetInterval(), g_timerPeriodMs);
}

// The averaging controls of each sensor act on that sensor only, through real
// ticks: the first started tick (the fourth) averages with the window's weight.
TEST_F(ReadingTest, AveragingThroughTicksFollowsEachSensorsOwnControls)
{
    sim::SetDoseRate(50.0);   // the sensors move from tick to tick
    for (int s = 0; s < kSensorCount; ++s) {
        SCOPED_TRACE(testing::Message() << "averaging on sensor " << s);
        const int other = 1 - s;
        Start();
        Click(frame->GetAveragingCheck(s));
        ASSERT_TRUE(frame->GetAveragingCheck(s)->GetValue());
        Spin(frame->GetAverageWindowSpin(s), 3);
        Spin(frame->GetAverageWindowSpin(other), 9);
        double diff[2][5] = {};
        for (int tick = 1; tick <= 4; ++tick) {
            sim::AdvanceTime(1000);
            Tick();
            for (int k = 0; k < kSensorCount; ++k)
                diff[k][tick] = g_sensor[k].fref - g_sensor[k].fsens;
        }
        ASSERT_EQ(g_started, 1);
        ASSERT_NE(diff[s][3], diff[s][4]);
        EXPECT_DOUBLE_EQ(g_sensor[s].tid, (3 * diff[s][3] + diff[s][4]) / 4);
        EXPECT_DOUBLE_EQ(g_sensor[other].tid, diff[other][4]);

        Click(frame->GetAveragingCheck(s));
        Start();   // stops
    }
}

// The board closes last: by then no timer is left that could start a tick on it.
TEST_F(ReadingTest, DestructorRemovesTheTimerBeforeTheBoardCloses)
{
    Start();
    int closes = 0;
    bool timerGoneAtEveryClose = true;
    sim::SetTraceObserver([&](const std::string& line) {
        if (line != "A: close" && line != "B: close")
            return;
        ++closes;
        timerGoneAtEveryClose = timerGoneAtEveryClose && frame->Timer() == nullptr;
    });
    delete frame;
    frame = nullptr;
    sim::SetTraceObserver({});
    EXPECT_EQ(closes, 2);
    EXPECT_TRUE(timerGoneAtEveryClose);
}
