/*
 * Simulates a PC in memory for tests, with one object behind every port the program uses. A script
 * of steps stands for the user, the application and the passing of time, and both sides take from
 * its front: Idle carries out one step per call while the program is awake, RunApplication carries
 * out steps while it sleeps until the hooks ask for a wake. Files and expanded memory can be told
 * to fail, after a set number of bytes or on reading. The rest is state that the ports report or
 * record for a test to inspect.
 */
#include "machine/virtual/virtual_pc.h"

#include <algorithm>
#include <stdexcept>

#include "console/ports/cell_memory.h"
#include "console/ports/code_page_437.h"

namespace zcg::vpc {
namespace {

// Rows and columns count from 1 and a cell takes two bytes, character then attribute. With 80
// columns, row 2, column 3 is at 2 * (80 + 2) = 164. The range is not checked here.
std::size_t CellOffset(int row, int column) {
  return 2 * static_cast<std::size_t>(kColumns * (row - 1) + (column - 1));
}

// How many of `wanted` bytes reach the medium before its writes fail.
std::size_t BytesAllowed(std::size_t wanted, const MediumFaults& faults, std::size_t& written) {
  std::size_t allowed = wanted;
  // `written` adds up over calls, so the limit covers the medium's whole life. With a limit of 10
  // and 8 bytes written, a write of 5 gets 2 through and later ones get none. The inner min keeps
  // the unsigned subtraction from wrapping when the limit is below what was already written.
  if (faults.writeFailsAfter)
    allowed =
        std::min(allowed, *faults.writeFailsAfter - std::min(*faults.writeFailsAfter, written));
  written += allowed;
  return allowed;
}

// One changed byte at the end of each read: what a failing medium does that
// only a checksum can tell.
void SpoilRead(std::vector<std::uint8_t>& bytes, const MediumFaults& faults) {
  // XOR with a nonzero value is sure to change the byte, while the length stays right. An empty
  // read has no last byte to change.
  if (faults.readCorrupts && !bytes.empty()) bytes.back() ^= 0x5A;
}

// Writes as much of `bytes` as the fault allows into `target` at `offset`.
bool WriteWithFaults(std::vector<std::uint8_t>& target, std::size_t offset,
                     std::span<const std::uint8_t> bytes, const MediumFaults& faults,
                     std::size_t& written) {
  // A write cut short still leaves its first bytes in `target`, though the caller gets false. The
  // target only grows, and a gap before `offset` is filled with zeros.
  const std::size_t allowed = BytesAllowed(bytes.size(), faults, written);
  if (target.size() < offset + allowed) target.resize(offset + allowed);
  std::copy_n(bytes.begin(), allowed, target.begin() + static_cast<std::ptrdiff_t>(offset));
  return allowed == bytes.size();
}

// A read is all or nothing: a range that runs past the end gives no bytes, not a shorter result.
// The bytes are a copy, so spoiling them leaves the stored ones intact.
std::optional<std::vector<std::uint8_t>> ReadWithFaults(const std::vector<std::uint8_t>& source,
                                                        std::size_t offset, std::size_t count,
                                                        const MediumFaults& faults) {
  if (faults.readFails || offset + count > source.size()) return std::nullopt;
  std::vector<std::uint8_t> bytes(source.begin() + static_cast<std::ptrdiff_t>(offset),
                                  source.begin() + static_cast<std::ptrdiff_t>(offset + count));
  SpoilRead(bytes, faults);
  return bytes;
}

// Hooks of a service that has gone: every key reaches the application.
class NoHooks final : public ServiceHooks {
 public:
  bool OnKeystroke(Keystroke, std::uint8_t) override { return false; }
  void OnShiftChange(std::uint8_t) override {}
  void OnTimerTick() override {}
  bool WantsTimer() const override { return false; }
  // As this stays false, a Ticks step runs its full count and puts no remainder back, which lets
  // RunToEnd ignore the result of each step.
  bool WakeNow() const override { return false; }
};

}  // namespace

VirtualPc::VirtualPc() { BlankCellMemory(cells, kLightGreyOnBlack); }

Machine VirtualPc::Ports() { return Machine{*this, *this, *this, *this, *this, *this, *this}; }

// --- Script helpers ---

void VirtualPc::Add(ScriptStep step) { script.push_back(std::move(step)); }

// Only queues the text; the cells change when the script gets there with the program asleep. "Hi"
// in attribute 07h becomes the bytes 48 07 69 07. Text too long for its row runs on into the next.
void VirtualPc::AppPrint(int row, int column, std::string_view cp437, std::uint8_t attribute) {
  std::vector<std::uint8_t> bytes;
  for (char c : cp437) {
    bytes.push_back(static_cast<std::uint8_t>(c));
    bytes.push_back(attribute);
  }
  script.push_back(script::WriteCells{CellOffset(row, column), std::move(bytes)});
}

// The script's steps are emplaced: GCC 12 at -O3 warns falsely
// (-Wmaybe-uninitialized) on a std::variant pushed into a deque.
void VirtualPc::Press(Keystroke key, std::uint8_t flags) {
  script.emplace_back(script::Key{key, flags});
}

void VirtualPc::PressAltP(std::uint8_t alsoHeld) {
  Press(keys::kAltP, static_cast<std::uint8_t>(shift::kAlt | alsoHeld));
}

void VirtualPc::Then(std::function<void()> check) {
  script.push_back(script::Check{std::move(check)});
}

void VirtualPc::Wait(int count) { script.emplace_back(script::Ticks{count}); }

// Must be reached while the program sleeps, since Idle throws on this step.
void VirtualPc::DosBusyFor(int count) { script.emplace_back(script::DosBusy{count}); }

// --- Reading the screen back ---

std::string VirtualPc::ScreenText() const {
  std::string out;
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column)
      AppendUtf8(out, kCp437Glyphs[CharAt(row, column)]);
    out.push_back('\n');
  }
  return out;
}

// A colour missing from the legend shows as '?'. If two characters share a colour, the one that
// sorts first in the map is used.
std::string VirtualPc::ColorLayer(const std::map<char, std::uint8_t>& legend) const {
  std::string out;
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      const auto found = std::find_if(legend.begin(), legend.end(), [&](const auto& entry) {
        return entry.second == AttributeAt(row, column);
      });
      out.push_back(found == legend.end() ? '?' : found->first);
    }
    out.push_back('\n');
  }
  return out;
}

// Returns raw code page 437 bytes, unlike ScreenText, which converts to UTF-8. For a blank row
// find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text is erased.
std::string VirtualPc::RowText(int row) const {
  std::string text;
  for (int column = 1; column <= kColumns; ++column)
    text.push_back(static_cast<char>(CharAt(row, column)));
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// at() throws only outside the whole screen: column 81 of row 1 quietly reads column 1 of row 2.
std::uint8_t VirtualPc::CharAt(int row, int column) const {
  return cells.at(CellOffset(row, column));
}
std::uint8_t VirtualPc::AttributeAt(int row, int column) const {
  return cells.at(CellOffset(row, column) + 1);
}

bool VirtualPc::HiddenFileExists(const std::string& path) const {
  const auto found = files.find(path);
  return found != files.end() && found->second.hidden;
}

// --- VideoPort ---

std::span<std::uint8_t, kScreenBytes> VirtualPc::CellMemory() { return cells; }
ScreenSize VirtualPc::Size() const { return screenSize; }
CursorPosition VirtualPc::CursorAt() const { return cursor; }
void VirtualPc::MoveCursor(CursorPosition position) { cursor = position; }
CursorShape VirtualPc::Shape() const { return shape; }
void VirtualPc::SetShape(CursorShape newShape) { shape = newShape; }

void VirtualPc::ScrollUp(std::uint8_t attribute) { ScrollCellMemoryUp(cells, attribute); }

// This PC keeps nothing of a cell beyond its two bytes, so there is nothing
// to learn from where the console drew or copied.
void VirtualPc::CellsDrawn(std::size_t, std::size_t) {}
void VirtualPc::CellsCopied(std::size_t, std::size_t) {}

// --- KeyboardPort ---

std::optional<Keystroke> VirtualPc::ReadKey() {
  if (keyBuffer.empty()) return std::nullopt;
  const Keystroke key = keyBuffer.front();
  keyBuffer.pop_front();
  return key;
}

bool VirtualPc::KeyWaiting() { return !keyBuffer.empty(); }

// Called while the program is awake and waiting. One step is taken per call, so the program has to
// look at its ports again and call once more if nothing it wants has come.
void VirtualPc::Idle() {
  // Throwing ends a test whose program would otherwise wait for ever.
  if (script.empty()) throw std::logic_error("the script ran out while the program waits");
  ScriptStep step = std::move(script.front());
  script.pop_front();
  if (auto* key = std::get_if<script::Key>(&step)) {
    keyBuffer.push_back(key->key);
  } else if (std::holds_alternative<script::ShiftChange>(step)) {
    // Nothing awake reads the shift state.
  } else if (auto* time = std::get_if<script::Ticks>(&step)) {
    // No hooks are called here, so the whole count passes within a single call.
    for (int i = 0; i < time->count; ++i) Tick();
  } else if (auto* check = std::get_if<script::Check>(&step)) {
    check->run();
  } else {
    throw std::logic_error("the application cannot act while the program is awake");
  }
}

// --- DosPort ---

DosVersion VirtualPc::Version() const { return dosVersion; }
std::string VirtualPc::CurrentDirectory() const { return currentDirectory; }
std::size_t VirtualPc::ProgramSize() const { return programSize; }
std::size_t VirtualPc::FreeMemory() const { return freeMemory; }

// An existing file at the path is replaced by an empty hidden one. Handles count upwards and are
// not given out again after a close.
std::optional<FileHandle> VirtualPc::CreateHiddenFile(const std::string& path) {
  if (fileFaults.failCreate) return std::nullopt;
  files[path] = VirtualFile{{}, true};
  openHandles_[nextHandle_] = path;
  return nextHandle_++;
}

// The handle leads to a path and the path to the bytes, so a closed or unknown handle fails before
// the fault limit is touched.
bool VirtualPc::WriteFile(FileHandle file, std::size_t offset,
                          std::span<const std::uint8_t> bytes) {
  const auto open = openHandles_.find(file);
  if (open == openHandles_.end()) return false;
  return WriteWithFaults(files[open->second].bytes, offset, bytes, fileFaults, fileBytesWritten_);
}

std::optional<std::vector<std::uint8_t>> VirtualPc::ReadFile(FileHandle file, std::size_t offset,
                                                             std::size_t count) {
  const auto open = openHandles_.find(file);
  if (open == openHandles_.end()) return std::nullopt;
  return ReadWithFaults(files[open->second].bytes, offset, count, fileFaults);
}

void VirtualPc::CloseFile(FileHandle file) { openHandles_.erase(file); }
bool VirtualPc::DeleteFile(const std::string& path) { return files.erase(path) > 0; }
int VirtualPc::OpenFileCount() const { return openFiles; }
bool VirtualPc::BusyFlagsFound() const { return busyFlagsFound; }
// The end tick itself is no longer busy: DosBusy of 3 at tick 10 covers ticks 10, 11 and 12.
bool VirtualPc::Busy() const { return ticks < busyUntil_; }
void VirtualPc::WriteStandardError(std::string_view text) { standardError += text; }

// --- ExpandedMemoryPort ---

std::optional<ExpandedMemoryVersion> VirtualPc::Manager() const { return expandedMemory; }
int VirtualPc::FreePages() const { return expandedPages.FreePages(); }

std::optional<ExpandedHandle> VirtualPc::Allocate(int pages) {
  if (!expandedMemory || expandedFaults.failCreate) return std::nullopt;
  return expandedPages.Allocate(pages);
}

bool VirtualPc::Write(ExpandedHandle handle, std::size_t offset,
                      std::span<const std::uint8_t> bytes) {
  // The range is checked before BytesAllowed counts anything, so a refused write uses up none of
  // the fault limit.
  if (!expandedPages.Holds(handle, offset, bytes.size())) return false;
  const std::size_t allowed = BytesAllowed(bytes.size(), expandedFaults, expandedBytesWritten_);
  // The allowed part is stored even when the write as a whole is reported as failed.
  return expandedPages.Write(handle, offset, bytes.first(allowed)) && allowed == bytes.size();
}

std::optional<std::vector<std::uint8_t>> VirtualPc::Read(ExpandedHandle handle, std::size_t offset,
                                                         std::size_t count) {
  if (expandedFaults.readFails) return std::nullopt;
  std::optional<std::vector<std::uint8_t>> bytes = expandedPages.Read(handle, offset, count);
  if (bytes) SpoilRead(*bytes, expandedFaults);
  return bytes;
}

void VirtualPc::Free(ExpandedHandle handle) { expandedPages.Free(handle); }

std::optional<std::size_t> VirtualPc::SavedStateSize() const { return mouseStateSize; }
Coprocessor VirtualPc::Installed() const { return coprocessor; }

// --- ResidencyPort ---

bool VirtualPc::CopyAlreadyResident() const { return copyAlreadyResident; }
void VirtualPc::WatchHotKey(std::optional<HotKey> key) { watchedHotKey = key; }

void VirtualPc::GoResident(std::size_t bytes) {
  residency = Residency::kResident;
  residentBytes = bytes;
}

void VirtualPc::Tick() { ++ticks; }

// Carries out one step with the application running; true when the hooks
// then ask for the program.
bool VirtualPc::ApplyWhileAsleep(ScriptStep& step, ServiceHooks& hooks) {
  if (auto* write = std::get_if<script::WriteCells>(&step)) {
    // The end may equal the screen size: on 80 x 25 the last cell starts at 3998 and ends at 4000.
    if (write->offset + write->bytes.size() > kScreenBytes)
      throw std::logic_error("the application writes past the screen");
    std::copy(write->bytes.begin(), write->bytes.end(),
              cells.begin() + static_cast<std::ptrdiff_t>(write->offset));
  } else if (auto* move = std::get_if<script::MoveCursor>(&step)) {
    cursor = move->at;
  } else if (auto* reshape = std::get_if<script::SetShape>(&step)) {
    shape = reshape->shape;
  } else if (auto* key = std::get_if<script::Key>(&step)) {
    // The hooks see a key first; it reaches the application only when they return false.
    if (!hooks.OnKeystroke(key->key, key->shiftFlags)) applicationKeys.push_back(key->key);
  } else if (auto* change = std::get_if<script::ShiftChange>(&step)) {
    hooks.OnShiftChange(change->shiftFlags);
  } else if (std::holds_alternative<script::StartProgram>(step)) {
    interruptedProgramBelow = false;
  } else if (std::holds_alternative<script::EndProgram>(step)) {
    interruptedProgramBelow = true;
  } else if (std::holds_alternative<script::TakeOverVector>(step)) {
    vectorsTakenOver = true;
  } else if (auto* busy = std::get_if<script::DosBusy>(&step)) {
    busyUntil_ = ticks + busy->ticks;
  } else if (auto* check = std::get_if<script::Check>(&step)) {
    check->run();
  } else if (auto* time = std::get_if<script::Ticks>(&step)) {
    // The clock moves before the hooks are called, so a timer hook already sees the new tick
    // count.
    for (int i = 0; i < time->count; ++i) {
      Tick();
      if (hooks.WantsTimer()) hooks.OnTimerTick();
      if (hooks.WakeNow()) {
        // Ticks left over go back to the front, so no time is lost by waking. Ticks of 5 that wake
        // on the second tick leave 3, which pass in Idle or during the next sleep.
        if (i + 1 < time->count) script.push_front(script::Ticks{time->count - i - 1});
        return true;
      }
    }
  }
  // Steps other than ticks can wake the program too, such as a key or a shift change the hooks
  // acted on.
  return hooks.WakeNow();
}

// On kWoken the rest of the script stays queued for Idle and for the next call; kEnded means the
// script is used up.
ApplicationRun VirtualPc::RunApplication(ServiceHooks& hooks) {
  awake = false;
  while (!script.empty()) {
    // The step leaves the queue before it is applied, because ApplyWhileAsleep may put leftover
    // ticks at the front, and a later pop would remove those instead.
    ScriptStep step = std::move(script.front());
    script.pop_front();
    if (ApplyWhileAsleep(step, hooks)) {
      awake = true;
      ++wakes;
      lastWakeTick = ticks;
      return ApplicationRun::kWoken;
    }
  }
  return ApplicationRun::kEnded;
}

bool VirtualPc::InterruptedProgramBelow() const { return interruptedProgramBelow; }
bool VirtualPc::VectorsTakenOver() const { return vectorsTakenOver; }

// Plays what is left of the script with no program listening. Checks still run, and every key
// lands in applicationKeys.
void VirtualPc::RunToEnd() {
  awake = false;
  NoHooks none;
  while (!script.empty()) {
    ScriptStep step = std::move(script.front());
    script.pop_front();
    ApplyWhileAsleep(step, none);
  }
}

// The state is set before the remaining steps run, so the checks among them already see the
// program as unloaded.
void VirtualPc::Unload() {
  residency = Residency::kUnloaded;
  residentBytes = 0;
  RunToEnd();
}

// Unlike Unload, this leaves residentBytes as it was.
void VirtualPc::StayInert() {
  residency = Residency::kInert;
  RunToEnd();
}

}  // namespace zcg::vpc
