#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "console/ports/in_memory_expanded_memory.h"
#include "console/ports/machine.h"
#include "console/ports/scan_codes.h"

// An in-memory PC for the program to run on in tests: every port held in
// plain fields a test sets before the run and reads after it, and a script
// of what happens while the program sleeps (the application writing to the
// screen, keys, programs started, time passing).
//
// While the program is awake only keys, shift changes, time and checks may
// come next in the script: the application is frozen. A script that runs out
// while the program waits for a key is a fault of the test and throws
// std::logic_error; one that runs out while the program sleeps stops the
// machine, and the run ends.
namespace zcg::vpc {

// What a medium does wrong, for the swap file and expanded memory alike.
struct MediumFaults {
  bool failCreate = false;                     // the file or the pages cannot be had
  std::optional<std::size_t> writeFailsAfter;  // bytes that reach it before writes fail
  bool readFails = false;
  bool readCorrupts = false;  // gives back other bytes than were written
};

struct VirtualFile {
  std::vector<std::uint8_t> bytes;
  bool hidden = false;
};

enum class Residency { kNotResident, kResident, kUnloaded, kInert };

namespace script {
struct WriteCells {
  std::size_t offset;
  std::vector<std::uint8_t> bytes;
};
struct MoveCursor {
  CursorPosition at;
};
struct SetShape {
  CursorShape shape;
};
struct Key {
  Keystroke key;
  std::uint8_t shiftFlags;
};
struct ShiftChange {
  std::uint8_t shiftFlags;
};
struct StartProgram {};  // a program loaded above this one is now running
struct EndProgram {};    // back at the command interpreter
struct TakeOverVector {};
struct Ticks {
  int count;
};
struct DosBusy {
  int ticks;
};  // DOS is inside a call for the next ticks
struct Check {
  std::function<void()> run;
};
}  // namespace script

using ScriptStep =
    std::variant<script::WriteCells, script::MoveCursor, script::SetShape, script::Key,
                 script::ShiftChange, script::StartProgram, script::EndProgram,
                 script::TakeOverVector, script::Ticks, script::DosBusy, script::Check>;

class VirtualPc final : public VideoPort,
                        public KeyboardPort,
                        public DosPort,
                        public ExpandedMemoryPort,
                        public MousePort,
                        public CoprocessorPort,
                        public ResidencyPort {
 public:
  VirtualPc();
  Machine Ports();

  // --- What a test sets up ---
  std::array<std::uint8_t, kScreenBytes> cells{};
  CursorPosition cursor{};
  CursorShape shape{};
  std::deque<Keystroke> keyBuffer;
  ScreenSize screenSize{};

  DosVersion dosVersion{5, 0};
  std::string currentDirectory = "C:\\";
  std::size_t programSize = 40 * 1024;
  std::size_t freeMemory = 512 * 1024;
  int openFiles = 0;
  bool busyFlagsFound = true;
  std::map<std::string, VirtualFile> files;
  MediumFaults fileFaults;

  std::optional<ExpandedMemoryVersion> expandedMemory;  // the manager, when one is installed
  InMemoryExpandedMemory expandedPages{0};
  MediumFaults expandedFaults;

  std::optional<std::size_t> mouseStateSize;
  Coprocessor coprocessor = Coprocessor::k80387;

  bool copyAlreadyResident = false;
  bool interruptedProgramBelow = true;
  bool vectorsTakenOver = false;

  std::deque<ScriptStep> script;

  // --- What a test reads afterwards ---
  Residency residency = Residency::kNotResident;
  std::size_t residentBytes = 0;
  std::optional<HotKey> watchedHotKey;     // as the service last handed it over
  std::vector<Keystroke> applicationKeys;  // keys the application received
  std::string standardError;
  long ticks = 0;
  int wakes = 0;
  long lastWakeTick = -1;
  bool awake = true;

  // --- Script helpers ---
  void Add(ScriptStep step);
  void AppPrint(int row, int column, std::string_view cp437, std::uint8_t attribute);
  void Press(Keystroke key, std::uint8_t flags = 0);
  void PressAltP(std::uint8_t alsoHeld = 0);
  void Then(std::function<void()> check);
  void Wait(int count);
  void DosBusyFor(int ticks);

  // --- Reading the screen back ---
  // The 25 rows as their code page 437 glyphs in UTF-8, one line each.
  std::string ScreenText() const;
  // The attributes, one character a cell through `legend` ('?' when absent).
  std::string ColorLayer(const std::map<char, std::uint8_t>& legend) const;
  // The characters of one row as bytes, trailing blanks removed.
  std::string RowText(int row) const;
  std::uint8_t CharAt(int row, int column) const;
  std::uint8_t AttributeAt(int row, int column) const;
  bool HiddenFileExists(const std::string& path) const;

  // VideoPort
  std::span<std::uint8_t, kScreenBytes> CellMemory() override;
  ScreenSize Size() const override;
  CursorPosition CursorAt() const override;
  void MoveCursor(CursorPosition position) override;
  CursorShape Shape() const override;
  void SetShape(CursorShape newShape) override;
  void ScrollUp(std::uint8_t attribute) override;
  void CellsDrawn(std::size_t firstCell, std::size_t count) override;
  void CellsCopied(std::size_t firstCell, std::size_t count) override;

  // KeyboardPort
  std::optional<Keystroke> ReadKey() override;
  bool KeyWaiting() override;
  void Idle() override;

  // DosPort
  DosVersion Version() const override;
  std::string CurrentDirectory() const override;
  std::size_t ProgramSize() const override;
  std::size_t FreeMemory() const override;
  std::optional<FileHandle> CreateHiddenFile(const std::string& path) override;
  bool WriteFile(FileHandle file, std::size_t offset, std::span<const std::uint8_t> bytes) override;
  std::optional<std::vector<std::uint8_t>> ReadFile(FileHandle file, std::size_t offset,
                                                    std::size_t count) override;
  void CloseFile(FileHandle file) override;
  bool DeleteFile(const std::string& path) override;
  int OpenFileCount() const override;
  bool BusyFlagsFound() const override;
  bool Busy() const override;
  void WriteStandardError(std::string_view text) override;

  // ExpandedMemoryPort
  std::optional<ExpandedMemoryVersion> Manager() const override;
  int FreePages() const override;
  std::optional<ExpandedHandle> Allocate(int pages) override;
  bool Write(ExpandedHandle handle, std::size_t offset,
             std::span<const std::uint8_t> bytes) override;
  std::optional<std::vector<std::uint8_t>> Read(ExpandedHandle handle, std::size_t offset,
                                                std::size_t count) override;
  void Free(ExpandedHandle handle) override;

  // MousePort, CoprocessorPort
  std::optional<std::size_t> SavedStateSize() const override;
  Coprocessor Installed() const override;

  // ResidencyPort
  bool CopyAlreadyResident() const override;
  void WatchHotKey(std::optional<HotKey> key) override;
  void GoResident(std::size_t bytes) override;
  ApplicationRun RunApplication(ServiceHooks& hooks) override;
  bool InterruptedProgramBelow() const override;
  bool VectorsTakenOver() const override;
  void Unload() override;
  void StayInert() override;

 private:
  bool ApplyWhileAsleep(ScriptStep& step, ServiceHooks& hooks);
  void RunToEnd();
  void Tick();

  std::map<FileHandle, std::string> openHandles_;
  FileHandle nextHandle_ = 5;
  std::size_t fileBytesWritten_ = 0;
  std::size_t expandedBytesWritten_ = 0;
  long busyUntil_ = 0;
};

// Keystrokes as the enhanced keyboard services report them.
namespace keys {
inline constexpr Keystroke kAltP{0x00, scan::kP};
inline constexpr Keystroke kP{'p', scan::kP};
inline constexpr Keystroke kShiftP{'P', scan::kP};
inline constexpr Keystroke kCtrlP{0x10, scan::kP};
inline constexpr Keystroke kEnter{0x0D, scan::kEnter};
inline constexpr Keystroke kEscape{0x1B, scan::kEscape};
inline constexpr Keystroke kBackspace{0x08, scan::kBackspace};
inline constexpr Keystroke kUp{0x00, scan::kUp};              // numeric pad
inline constexpr Keystroke kGreyUp{kCursorBlock, scan::kUp};  // separate cursor block
inline constexpr Keystroke kDown{0x00, scan::kDown};
inline constexpr Keystroke kLeft{0x00, scan::kLeft};
inline constexpr Keystroke kGreyLeft{kCursorBlock, scan::kLeft};
inline constexpr Keystroke kRight{0x00, scan::kRight};
inline constexpr Keystroke kPgDn{0x00, scan::kPageDown};
inline constexpr Keystroke kGreyPgDn{kCursorBlock, scan::kPageDown};
inline constexpr Keystroke kF2{0x00, scan::kF2};
inline constexpr Keystroke kAltF1{0x00, scan::kAltF1};
inline constexpr Keystroke kAltF4{0x00, scan::kAltF4};
inline constexpr Keystroke kAltF6{0x00, scan::kAltF6};
inline constexpr Keystroke kAltF9{0x00, scan::kAltF9};
inline constexpr Keystroke kAltF10{0x00, scan::kAltF10};
// An ordinary character key; the scan code does not matter to the program.
constexpr Keystroke Char(char c) { return {static_cast<std::uint8_t>(c), scan::k1}; }
}  // namespace keys

}  // namespace zcg::vpc
