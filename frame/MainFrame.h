// The main window: owns the controller driver, the reading timer and the
// secondary windows; every control is reached through its window id.
#pragma once

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>
#include <wx/wx.h>
#include <wx/gauge.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/radiobox.h>
#include <wx/spinctrl.h>

#include "controller/UsbBoard.h"
#include "frame/State.h"
#include "layouts/Ids.h"

class mpWindow;
class cScrolledPanel;
class mpInfoCoords;
class cSnRecording;

class cMainFrame : public wxFrame {
public:
    cMainFrame(wxWindow* parent, wxWindowID id, const wxString& title,
               const wxPoint& pos, const wxSize& size, long style);
    ~cMainFrame() override;

    // The first show measures the controls again once GTK has styled them and
    // refits the window to them.
    bool Show(bool show = true) override;

    // GTK answers this through its style system on every call, and each paint
    // of the frame asks it for the font and both colours; the first answer is
    // kept for the life of the frame.
    wxVisualAttributes GetDefaultAttributes() const override;

    // The driver and timer are exposed for tests and the production procedures.
    cUsbBoard& Board() { return m_board; }
    wxTimer*   Timer() { return m_timer; }
    wxFrame*   PlotFrame1() { return m_plotFrame1; }
    wxFrame*   PlotFrame2() { return m_plotFrame2; }
    wxFrame*   DataMatrixFrame() { return m_dataMatrixFrame; }
    wxFrame*   ProcedureFrame() { return m_procedureFrame; }
    wxFrame*   PopulationFrame() { return m_populationFrame; }
    mpWindow*  PlotWindow1() { return m_plotWindow1; }
    mpWindow*  PlotWindow2() { return m_plotWindow2; }

    // --- Controller connection
    void ConnectController();
    void OnReconnect(wxCommandEvent& event);
    // Puts the board status the reads found on its label: gone while the driver
    // finds the board lost, connected again once it answers.
    void ShowBoardAnswering();

    // --- Reading cycle
    void OnStartReading(wxCommandEvent& event);
    void OnProcedureOk(wxCommandEvent& event);
    void ToggleReading();
    void SetReading(bool on);
    void OnReadTimer(wxTimerEvent& event);
    // True when the frame of every populated sensor arrived whole; the
    // conversion runs only then.
    bool ReadAllSensors();
    // The reads and read-back checks alone. A sensor whose frame did not
    // arrive whole keeps its register image as it was.
    bool ReadSensorFrames();
    void CheckSpiReadback(const sRegImage& readBuf, sRegImage& image, uint8_t sensorType);
    void WriteAllSensors();
    // Runs a handler's work with the reading timer paused: remembers whether the
    // timer ran, stops it, runs the work and restarts it with the current period.
    // Found inside a running tick (only possible from a nested event loop), the
    // work is deferred until the tick has ended instead of spinning on the flag.
    void RunWithTimerPaused(const std::function<void()>& work);

    // --- Conversion, timing, detection, checks
    void ProcessReadings();
    void Compensate(int sensor);
    void ApplyTimingSettings();
    void DetectSensorType();
    void ListSocketsAndSerials();
    void CheckConsistency();
    // Each status label takes the room of the longest text it shows from the
    // start, so the centred status row stays where it is as warnings come and go.
    void ReserveStatusRoom();
    void SetSensorDefaults();
    void ReadConfigControls();
    void RefreshSensorPanels();
    void LoadLimits();

    // --- Configuration-change handlers
    void OnChargeEnable(wxCommandEvent& event);
    void OnConfigCheckOrCombo(wxCommandEvent& event);
    void OnConfigSpin(wxSpinEvent& event);
    void OnConfigTextEnter(wxCommandEvent& event);
    void OnDisplayCombo(wxCommandEvent& event);

    // --- Plot windows and history
    void CreatePlotWindows();
    // Names each window's y axis "Rads" or "Hz" by its sensor's compensation flag.
    void NamePlotYAxes();
    void OnShowPlotCheck(wxCommandEvent& event);
    void OnPlotFit(wxCommandEvent& event);
    void OnPlotToggleTicks(wxCommandEvent& event);
    void OnPlotShowScrollbars(wxCommandEvent& event);
    void OnPlotShowInfoBox(wxCommandEvent& event);
    void OnPlotShowSensor1(wxCommandEvent& event);
    void OnPlotShowReference1(wxCommandEvent& event);
    void OnPlotShowDiff1(wxCommandEvent& event);
    void OnPlotShowAverage(wxCommandEvent& event);
    void OnPlotShowSensor2(wxCommandEvent& event);
    void OnPlotShowReference2(wxCommandEvent& event);
    void OnPlotShowDiff2(wxCommandEvent& event);
    void UpdatePlots();
    void ResetPlotHistory();
    void OnClearPlots(wxCommandEvent& event);

    // --- Printing, preview, screenshots and about box
    void OnPlotAbout(wxCommandEvent& event);
    void OnPlotPrint(wxCommandEvent& event);
    void OnPlotPrintPreview(wxCommandEvent& event);
    void OnPlotSaveScreenshot(wxCommandEvent& event);

    // --- Compensation files and Set to Zero
    void OnLoadCompensationFile(wxCommandEvent& event);
    void OnSetToZero(wxCommandEvent& event);
    void LoadCompensationFile(wxString path, int first);
    void FindCompensationFile();
    void SaveZeroOffsets(int first);

    // --- Recharge controls
    void OnAutoTarget(wxCommandEvent& event);
    void OnChargeAll(wxCommandEvent& event);
    void OnForceAll(wxCommandEvent& event);

    // --- Serial numbers and zapping
    void OnManualSelection(wxCommandEvent& event);
    void OnProposeSn(wxCommandEvent& event);
    void OnProgramZap(wxCommandEvent& event);
    // True when it ends without a proposal (dialog cancelled, file refused).
    bool ProposeSerialNumbers();
    bool ZapSerialNumbers();
    // The steps of a zapping. Whether it may start, with the sensors whose
    // chips are to be burned; false once the technician was told why not.
    bool ZapMayStart(bool (&burn)[kSensorCount]);
    // The records of a first try, as they read with the chip failed and confirmed.
    void MakeZapRecords(const std::tm& when, const bool (&burn)[kSensorCount]);
    // Locks the file, checks it and the chips right before the first fuse, and
    // enters the records as they `standing` read (or takes them up, on a
    // retry). "" with the file locked, else why nothing may be burned.
    std::string StartZapRecording(cSnRecording& recording, bool retry, const bool (&burn)[kSensorCount],
                                  const std::vector<std::string>& standing);
    // The pin sequence that burns each proposed number into its chip.
    void BurnSerialNumbers(const bool (&burn)[kSensorCount]);
    // Reads the chips back; `differs` marks each burned chip that does not
    // read its number.
    void ReadSerialNumbersBack(const bool (&burn)[kSensorCount], bool (&differs)[kSensorCount]);
    // Reads the serial number of each sensor to burn; "" when every one can
    // still take its proposed number, else which socket holds which number.
    std::string ChipsTakeTheirNumbers(const bool (&burn)[kSensorCount]);

    // --- Population selection
    // Fills the hidden population window with one check box per socket of a
    // distribution board; the earlier empty sizer gives way to it.
    void BuildPopulationPanel();
    void OnProposePopulation(wxCommandEvent& event);
    void OnPopulationOk(wxCommandEvent& event);

    // --- Test chip
    void OnStart1to15(wxCommandEvent& event);
    void OnStart0(wxCommandEvent& event);

    // --- Log files
    void OpenLogFiles();
    void WriteLogLine();
    void CloseLogFiles();

    // --- Menu commands
    void OnExit(wxCommandEvent& event);
    void OnPlotExit(wxCommandEvent& event);
    void OnValidate(wxCommandEvent& event);
    void OnSetPopulation(wxCommandEvent& event);
    void OnGenerateCompensation(wxCommandEvent& event);

    // --- Control access: each getter searches the window tree for its id.
    template <class T> T* Find(int id) { return static_cast<T*>(FindInWindowTree(this, id)); }
    // Depth first, the frame itself first, children in creation order. Unlike
    // wxWindow::FindWindow it also descends into the secondary frames.
    static wxWindow* FindInWindowTree(wxWindow* root, int id)
    {
        if (root->GetId() == id)
            return root;
        for (wxWindow* child : root->GetChildren())
            if (wxWindow* found = FindInWindowTree(child, id))
                return found;
        return nullptr;
    }

    // Main panel
    wxStaticText* GetVersionLabel()          { return Find<wxStaticText>(ID_VERSION_LABEL); }
    wxButton*     GetStartReadingButton()    { return Find<wxButton>(ID_START_READING); }
    wxStaticText* GetSensorTypeLabel()       { return Find<wxStaticText>(ID_SENSOR_TYPE_LABEL); }
    wxStaticText* GetBoardStatusLabel()      { return Find<wxStaticText>(ID_BOARD_STATUS_LABEL); }
    wxButton*     GetReconnectButton()       { return Find<wxButton>(ID_RECONNECT); }
    wxComboBox*   GetDisplayCombo()          { return Find<wxComboBox>(ID_DISPLAY_COMBO); }
    wxNotebook*   GetNotebook()              { return Find<wxNotebook>(ID_NOTEBOOK); }
    wxStaticText* GetSerialStatusLabel()     { return Find<wxStaticText>(ID_SERIAL_STATUS_LABEL); }
    wxStaticText* GetReferenceStatusLabel()  { return Find<wxStaticText>(ID_REFERENCE_STATUS_LABEL); }
    wxStaticText* GetCounterStatusLabel()    { return Find<wxStaticText>(ID_COUNTER_STATUS_LABEL); }
    wxStaticText* GetSpiStatusLabel()        { return Find<wxStaticText>(ID_SPI_STATUS_LABEL); }

    // Dashboard, common rows
    wxCheckBox* GetSyncConfigCheck()     { return Find<wxCheckBox>(ID_SYNC_CONFIG); }
    wxButton*   GetChargeAllButton()     { return Find<wxButton>(ID_CHARGE_ALL); }
    wxButton*   GetForceAllButton()      { return Find<wxButton>(ID_FORCE_ALL); }
    wxCheckBox* GetShowPlot1Check()      { return Find<wxCheckBox>(ID_SHOW_PLOT1); }
    wxCheckBox* GetShowPlot2Check()      { return Find<wxCheckBox>(ID_SHOW_PLOT2); }
    wxTextCtrl* GetLogFileText()         { return Find<wxTextCtrl>(ID_LOG_FILE_TEXT); }
    wxCheckBox* GetLogToFileCheck()      { return Find<wxCheckBox>(ID_LOG_TO_FILE); }
    wxTextCtrl* GetSystemClkText()       { return Find<wxTextCtrl>(ID_SYSTEM_CLK_TEXT); }
    wxSpinCtrl* GetGateTimeSpin()        { return Find<wxSpinCtrl>(ID_GATE_TIME_SPIN); }
    wxTextCtrl* GetLogSpeedText()        { return Find<wxTextCtrl>(ID_LOG_SPEED_TEXT); }
    wxCheckBox* GetLogSpeedAutoCheck()   { return Find<wxCheckBox>(ID_LOG_SPEED_AUTO); }

    // Dashboard, per sensor
    wxStaticText* GetSensorHzLabel(int s)          { return Find<wxStaticText>(ID_SENSOR_HZ + s); }
    wxStaticText* GetReferenceHzLabel(int s)       { return Find<wxStaticText>(ID_REFERENCE_HZ + s); }
    wxStaticText* GetRechargesLabel(int s)         { return Find<wxStaticText>(ID_RECHARGES + s); }
    wxButton*     GetChargeStateButton(int s)      { return Find<wxButton>(ID_CHARGE_STATE + s); }
    wxStaticText* GetCompensationStateLabel(int s) { return Find<wxStaticText>(ID_COMPENSATION_STATE + s); }
    wxSpinCtrl*   GetRechargeThresholdSpin(int s)  { return Find<wxSpinCtrl>(ID_RECHARGE_THRESHOLD + s); }
    wxStaticText* GetThresholdHzLabel(int s)       { return Find<wxStaticText>(ID_THRESHOLD_HZ + s); }
    wxSpinCtrl*   GetRechargeTargetSpin(int s)     { return Find<wxSpinCtrl>(ID_RECHARGE_TARGET + s); }
    wxStaticText* GetTargetHzLabel(int s)          { return Find<wxStaticText>(ID_TARGET_HZ + s); }
    wxSpinCtrl*   GetTdivSpin(int s)               { return Find<wxSpinCtrl>(ID_TDIV + s); }
    wxComboBox*   GetChargeModeCombo(int s)        { return Find<wxComboBox>(ID_CHARGE_MODE + s); }
    wxCheckBox*   GetEchCheck(int s)               { return Find<wxCheckBox>(ID_ECH + s); }
    wxCheckBox*   GetForcechCheck(int s)           { return Find<wxCheckBox>(ID_FORCECH + s); }
    wxComboBox*   GetWindowTimeCombo(int s)        { return Find<wxComboBox>(ID_WINDOW_TIME + s); }
    wxStaticText* GetTemperatureLabel(int s)       { return Find<wxStaticText>(ID_TEMPERATURE + s); }
    wxGauge*      GetChargeGauge(int s)            { return Find<wxGauge>(ID_CHARGE_GAUGE + s); }
    wxStaticText* GetSerialLabel(int s)            { return Find<wxStaticText>(ID_SERIAL + s); }
    wxStaticText* GetChipVersionLabel(int s)       { return Find<wxStaticText>(ID_CHIP_VERSION + s); }
    wxStaticText* GetSensorCountsLabel(int s)      { return Find<wxStaticText>(ID_SENSOR_COUNTS + s); }
    wxStaticText* GetReferenceCountsLabel(int s)   { return Find<wxStaticText>(ID_REFERENCE_COUNTS + s); }
    wxComboBox*   GetWindowModeCombo(int s)        { return Find<wxComboBox>(ID_WINDOW_MODE + s); }

    // KRV-21A page
    wxCheckBox* GetKrv21aE9sCheck(int s)        { return Find<wxCheckBox>(ID_KRV21A_E9S + s); }
    wxCheckBox* GetKrv21aSnrfCheck(int s)       { return Find<wxCheckBox>(ID_KRV21A_SNRF + s); }
    wxCheckBox* GetKrv21aNeidcmCheck(int s)     { return Find<wxCheckBox>(ID_KRV21A_NEIDCM + s); }
    wxCheckBox* GetKrv21aEnoscCheck(int s)      { return Find<wxCheckBox>(ID_KRV21A_ENOSC + s); }
    wxCheckBox* GetKrv21aNelfCheck(int s)       { return Find<wxCheckBox>(ID_KRV21A_NELF + s); }
    wxCheckBox* GetKrv21aEntempCheck(int s)     { return Find<wxCheckBox>(ID_KRV21A_ENTEMP + s); }
    wxCheckBox* GetKrv21aNebufCheck(int s)      { return Find<wxCheckBox>(ID_KRV21A_NEBUF + s); }
    wxCheckBox* GetKrv21aNasnrCheck(int s)      { return Find<wxCheckBox>(ID_KRV21A_NASNR + s); }
    wxCheckBox* GetKrv21aEdirtCheck(int s)      { return Find<wxCheckBox>(ID_KRV21A_EDIRT + s); }
    wxCheckBox* GetKrv21aLownCheck(int s)       { return Find<wxCheckBox>(ID_KRV21A_LOWN + s); }
    wxCheckBox* GetKrv21aDanfgCheck(int s)      { return Find<wxCheckBox>(ID_KRV21A_DANFG + s); }
    wxCheckBox* GetKrv21aChfiltCheck(int s)     { return Find<wxCheckBox>(ID_KRV21A_CHFILT + s); }
    wxCheckBox* GetKrv21aMintocCheck(int s)     { return Find<wxCheckBox>(ID_KRV21A_MINTOC + s); }
    wxCheckBox* GetKrv21aStdCheck(int s)        { return Find<wxCheckBox>(ID_KRV21A_STD + s); }
    wxComboBox* GetKrv21aOutputModeCombo(int s) { return Find<wxComboBox>(ID_KRV21A_OUTPUT_MODE + s); }
    wxSpinCtrl* GetRefSpin(int s)               { return Find<wxSpinCtrl>(ID_REF + s); }
    wxCheckBox* GetKrv21aSwsnrfCheck(int s)     { return Find<wxCheckBox>(ID_KRV21A_SWSNRF + s); }
    wxCheckBox* GetKrv21aEnitestCheck(int s)    { return Find<wxCheckBox>(ID_KRV21A_ENITEST + s); }
    wxCheckBox* GetKrv21aTzapCheck(int s)       { return Find<wxCheckBox>(ID_KRV21A_TZAP + s); }
    wxCheckBox* GetKrv21aTcntCheck(int s)       { return Find<wxCheckBox>(ID_KRV21A_TCNT + s); }
    wxComboBox* GetSensCombo(int s)             { return Find<wxComboBox>(ID_SENS + s); }
    wxCheckBox* GetKrv21aNen3vCheck(int s)      { return Find<wxCheckBox>(ID_KRV21A_NEN3V + s); }

    // QLM page
    wxCheckBox* GetQlmE9sCheck(int s)     { return Find<wxCheckBox>(ID_QLM_E9S + s); }
    wxCheckBox* GetQlmSnrfCheck(int s)    { return Find<wxCheckBox>(ID_QLM_SNRF + s); }
    wxCheckBox* GetQlmNeidcmCheck(int s)  { return Find<wxCheckBox>(ID_QLM_NEIDCM + s); }
    wxCheckBox* GetQlmEnoscCheck(int s)   { return Find<wxCheckBox>(ID_QLM_ENOSC + s); }
    wxCheckBox* GetQlmNelfCheck(int s)    { return Find<wxCheckBox>(ID_QLM_NELF + s); }
    wxCheckBox* GetQlmEntempCheck(int s)  { return Find<wxCheckBox>(ID_QLM_ENTEMP + s); }
    wxCheckBox* GetQlmNebufCheck(int s)   { return Find<wxCheckBox>(ID_QLM_NEBUF + s); }
    wxCheckBox* GetQlmNasnrCheck(int s)   { return Find<wxCheckBox>(ID_QLM_NASNR + s); }
    wxCheckBox* GetQlmEbwrCheck(int s)    { return Find<wxCheckBox>(ID_QLM_EBWR + s); }
    wxCheckBox* GetQlmSwsrCheck(int s)    { return Find<wxCheckBox>(ID_QLM_SWSR + s); }
    wxSpinCtrl* GetQlmRefSpin(int s)      { return Find<wxSpinCtrl>(ID_QLM_REF + s); }

    // KRV-31A page
    wxCheckBox* GetKrv31aE9sCheck(int s)     { return Find<wxCheckBox>(ID_KRV31A_E9S + s); }
    wxCheckBox* GetKrv31aSnrfCheck(int s)    { return Find<wxCheckBox>(ID_KRV31A_SNRF + s); }
    wxCheckBox* GetKrv31aNeidcmCheck(int s)  { return Find<wxCheckBox>(ID_KRV31A_NEIDCM + s); }
    wxCheckBox* GetKrv31aEnoscCheck(int s)   { return Find<wxCheckBox>(ID_KRV31A_ENOSC + s); }
    wxCheckBox* GetKrv31aNelfCheck(int s)    { return Find<wxCheckBox>(ID_KRV31A_NELF + s); }
    wxCheckBox* GetKrv31aEntempCheck(int s)  { return Find<wxCheckBox>(ID_KRV31A_ENTEMP + s); }
    wxCheckBox* GetKrv31aNebufCheck(int s)   { return Find<wxCheckBox>(ID_KRV31A_NEBUF + s); }
    wxCheckBox* GetKrv31aNasnrCheck(int s)   { return Find<wxCheckBox>(ID_KRV31A_NASNR + s); }
    wxCheckBox* GetKrv31aEdirtCheck(int s)   { return Find<wxCheckBox>(ID_KRV31A_EDIRT + s); }
    wxCheckBox* GetKrv31aLownCheck(int s)    { return Find<wxCheckBox>(ID_KRV31A_LOWN + s); }
    wxCheckBox* GetKrv31aMintocCheck(int s)  { return Find<wxCheckBox>(ID_KRV31A_MINTOC + s); }
    wxCheckBox* GetKrv31aE2vCheck(int s)     { return Find<wxCheckBox>(ID_KRV31A_E2V + s); }
    wxCheckBox* GetKrv31aEnmcCheck(int s)    { return Find<wxCheckBox>(ID_KRV31A_ENMC + s); }
    wxCheckBox* GetKrv31aEawrCheck(int s)    { return Find<wxCheckBox>(ID_KRV31A_EAWR + s); }
    wxCheckBox* GetKrv31aEvbchpCheck(int s)  { return Find<wxCheckBox>(ID_KRV31A_EVBCHP + s); }
    wxCheckBox* GetKrv31aNchpCheck(int s)    { return Find<wxCheckBox>(ID_KRV31A_NCHP + s); }
    wxCheckBox* GetKrv31aEndchCheck(int s)   { return Find<wxCheckBox>(ID_KRV31A_ENDCH + s); }
    wxCheckBox* GetKrv31aFchCheck(int s)     { return Find<wxCheckBox>(ID_KRV31A_FCH + s); }
    wxCheckBox* GetKrv31aEpwrCheck(int s)    { return Find<wxCheckBox>(ID_KRV31A_EPWR + s); }
    wxSpinCtrl* GetKrv31aSetSpin(int s)      { return Find<wxSpinCtrl>(ID_KRV31A_SET + s); }

    // Thermal compensation page
    wxCheckBox*   GetCompensationCheck(int s)      { return Find<wxCheckBox>(ID_COMPENSATION + s); }
    wxComboBox*   GetCompensationModeCombo(int s)  { return Find<wxComboBox>(ID_COMPENSATION_MODE + s); }
    wxTextCtrl*   GetLinearAText(int s)            { return Find<wxTextCtrl>(ID_LINEAR_A + s); }
    wxTextCtrl*   GetLinearBText(int s)            { return Find<wxTextCtrl>(ID_LINEAR_B + s); }
    wxSpinCtrl*   GetSensitivitySpin(int s)        { return Find<wxSpinCtrl>(ID_SENSITIVITY + s); }
    wxSpinCtrl*   GetThermometerOffsetSpin(int s)  { return Find<wxSpinCtrl>(ID_THERMOMETER_OFFSET + s); }
    wxCheckBox*   GetAveragingCheck(int s)         { return Find<wxCheckBox>(ID_AVERAGING + s); }
    wxSpinCtrl*   GetAverageWindowSpin(int s)      { return Find<wxSpinCtrl>(ID_AVERAGE_WINDOW + s); }
    wxCheckBox*   GetThermometerCheck(int s)       { return Find<wxCheckBox>(ID_THERMOMETER + s); }
    wxStaticText* GetFormulaLabel(int s)           { return Find<wxStaticText>(ID_FORMULA_LABEL + s); }
    wxTextCtrl*   GetLutText(int s)                { return Find<wxTextCtrl>(ID_LUT_TEXT + s); }
    wxTextCtrl*   GetZeroOffsetText(int s)         { return Find<wxTextCtrl>(ID_ZERO_OFFSET + s); }

    // ZAPPING page
    wxCheckBox* GetManualSelectionCheck() { return Find<wxCheckBox>(ID_MANUAL_SELECTION); }
    wxSpinCtrl* GetManualSnSpin()         { return Find<wxSpinCtrl>(ID_MANUAL_SN_SPIN); }
    wxTextCtrl* GetCustomerText()         { return Find<wxTextCtrl>(ID_CUSTOMER_TEXT); }
    wxTextCtrl* GetOperatorText()         { return Find<wxTextCtrl>(ID_OPERATOR_TEXT); }
    wxTextCtrl* GetCommentText()          { return Find<wxTextCtrl>(ID_COMMENT_TEXT); }
    wxButton*   GetProgramZapButton()     { return Find<wxButton>(ID_PROGRAM_ZAP); }
    wxTextCtrl* GetZapLogText()           { return Find<wxTextCtrl>(ID_ZAP_LOG_TEXT); }

    // PX4410 page
    wxCheckBox* GetPx4410E16n1Check()        { return Find<wxCheckBox>(ID_PX4410_E16N1); }
    wxCheckBox* GetPx4410EglobCheck()        { return Find<wxCheckBox>(ID_PX4410_EGLOB); }
    wxCheckBox* GetPx4410NstbyCheck()        { return Find<wxCheckBox>(ID_PX4410_NSTBY); }
    wxComboBox* GetPx4410WindowTimeCombo()   { return Find<wxComboBox>(ID_PX4410_WINDOW_TIME); }
    wxSpinCtrl* GetPx4410TkrSpin()           { return Find<wxSpinCtrl>(ID_PX4410_TKR); }
    wxSpinCtrl* GetPx4410TkSpin()            { return Find<wxSpinCtrl>(ID_PX4410_TK); }
    wxCheckBox* GetPx4410RowhnlCheck()       { return Find<wxCheckBox>(ID_PX4410_ROWHNL); }
    wxSpinCtrl* GetPx4410EcolSpin()          { return Find<wxSpinCtrl>(ID_PX4410_ECOL); }
    wxSpinCtrl* GetPx4410EgrpSpin()          { return Find<wxSpinCtrl>(ID_PX4410_EGRP); }
    wxCheckBox* GetPx4410EnvbCheck()         { return Find<wxCheckBox>(ID_PX4410_ENVB); }
    wxButton*   GetPx4410Start1to15Button()  { return Find<wxButton>(ID_PX4410_START_1_TO_15); }
    wxButton*   GetPx4410Start0Button()      { return Find<wxButton>(ID_PX4410_START_0); }

    // Secondary windows
    wxListCtrl* GetDataMatrixList()          { return Find<wxListCtrl>(ID_DATA_MATRIX_LIST); }
    wxRadioBox* GetProcedureRadio()          { return Find<wxRadioBox>(ID_PROCEDURE_RADIO); }
    wxCheckBox* GetSocketCheck(int index)    { return Find<wxCheckBox>(ID_SOCKET_CHECK + index); }

private:
    cUsbBoard     m_board;
    wxTimer*      m_timer = nullptr;
    wxFrame*      m_plotFrame1 = nullptr;
    wxFrame*      m_plotFrame2 = nullptr;
    wxFrame*      m_dataMatrixFrame = nullptr;
    wxFrame*      m_procedureFrame = nullptr;
    wxFrame*      m_populationFrame = nullptr;
    wxCheckBox*   m_socketCheck[4][5][5] = {};
    mpWindow*     m_plotWindow1 = nullptr;
    mpWindow*     m_plotWindow2 = nullptr;
    mpInfoCoords* m_coordsLayer1 = nullptr;
    mpInfoCoords* m_coordsLayer2 = nullptr;
    bool          m_ticks1 = false;
    bool          m_ticks2 = false;
    cScrolledPanel* m_mainPanel = nullptr;
    bool          m_fittedToToolkit = false;
    // The board status label says "Board disconnected" because the reads found
    // the board lost, not because an open failed.
    bool          m_boardLostShown = false;
    // The last tick's gate pulse reached the board, or none was needed: the
    // gated chips hold counters of a new gate, not the ones read last tick.
    bool          m_gateSent = true;
    mutable std::optional<wxVisualAttributes> m_defaultAttributes;

    wxDECLARE_EVENT_TABLE();
};
