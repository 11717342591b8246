/*
 * Keeps a global list of every DSP component and links them into chains through one input and one
 * output each. Linking always sets both ends and first tells other components to drop links the
 * new one replaces. The wave format flows downstream: a component takes its format from its input
 * and passes it to its output. Ready buffers travel to the output, while load requests go to the
 * input first and come back filled.
 */
#include "engine/DSPComponent.h"

#include <algorithm>

#include "engine/GlobalMem.h"
#include "engine/ValueHelpers.h"

namespace {

std::vector<TMMDSPComponent*>& MutableDSPList() {
  static std::vector<TMMDSPComponent*> list;
  return list;
}

}  // namespace

const std::vector<TMMDSPComponent*>& DSPList() { return MutableDSPList(); }

void GlobalDeconnectNotification(TMMDSPComponent* Sender, TMMPort Port, const std::string& PortName) {
  // A copy: a notified component may not leave the list, but it must not matter if one does.
  const std::vector<TMMDSPComponent*> list = DSPList();
  // Every component hears of the change and checks itself whether its own link is affected.
  for (TMMDSPComponent* component : list) component->DeconnectNotification(Sender, Port, PortName);
}

// Both check from the side of the link that has to accept it.
bool DSPInpConnectCheck(TMMDSPComponent* A, TMMDSPComponent* B) { return B->CanConnectInput(A); }
bool DSPOutConnectCheck(TMMDSPComponent* A, TMMDSPComponent* B) { return A->CanConnectOutput(B); }

TMMDSPComponent::TMMDSPComponent(TComponent* AOwner) : TMMCustomDSPComponent(AOwner) {
  // Registered at construction and removed in the destructor, so the list holds only existing
  // objects.
  MutableDSPList().push_back(this);
}

TMMDSPComponent::~TMMDSPComponent() {
  Destroying();
  // Unlinking first notifies the neighbours while this object can still answer LinkNamed.
  SetInput(nullptr);
  SetOutput(nullptr);
  GlobalFreeMem(FPWaveFormat);
  auto& list = MutableDSPList();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void TMMDSPComponent::Loaded() {
  TMMCustomDSPComponent::Loaded();
  // Reapplies the stored format after loading so that it reaches the output.
  SetPWaveFormat(FPWaveFormat);
}

TMMDSPComponent* TMMDSPComponent::LinkNamed(const std::string& PortName) const {
  if (PortName == "Input") return GetInput();
  if (PortName == "Output") return GetOutput();
  return nullptr;
}

void TMMDSPComponent::UpdateParams() {
  // A component with an input takes that input's format; one without an input pushes its own
  // format to its output.
  if (IsQuiet()) return;
  if (FInput != nullptr) {
    ChangePWaveFormat(FInput->PWaveFormat());
  } else if (FOutput != nullptr) {
    FOutput->ChangePWaveFormat(PWaveFormat());
  }
}

void TMMDSPComponent::DeconnectNotification(TMMDSPComponent* Sender, TMMPort Port, const std::string& PortName) {
  if (Port == poOutput) {
    // Cleared only if the sender's named link still points back here, so a link the sender already
    // moved is left alone.
    if (Sender == FInput && FInputPort == PortName && Sender->LinkNamed(FInputPort) == this)
      SetInputPort(nullptr, "");
  } else {
    if (Sender == FOutput && FOutputPort == PortName && Sender->LinkNamed(FOutputPort) == this)
      SetOutputPort(nullptr, "");
  }
}

void TMMDSPComponent::SetInput(TMMDSPComponent* Value) {
  if (Value == FInput) return;
  if (Value != nullptr && !CanConnectInput(Value)) return;
  // A running component is stopped before any link changes.
  Stopped();
  if (FInput != nullptr) {
    GlobalDeconnectNotification(this, poInput, "Input");
    SetInputPort(nullptr, "");
    // Losing the input also drops the format here and, through SetPWaveFormat, further down the
    // chain.
    ChangePWaveFormat(nullptr);
  }
  if (Value == nullptr) return;
  // Whatever fed Value's output until now loses that link before Value is attached here.
  GlobalDeconnectNotification(Value, poOutput, "Output");
  SetInputPort(Value, "Output");
  Value->SetOutputPort(this, "Input");
  UpdateParams();
}

void TMMDSPComponent::SetOutput(TMMDSPComponent* Value) {
  if (Value == FOutput) return;
  if (Value != nullptr && !CanConnectOutput(Value)) return;
  Stopped();
  if (FOutput != nullptr) {
    TMMDSPComponent* former = FOutput;
    GlobalDeconnectNotification(this, poOutput, "Output");
    // The former output loses its format before the link is cut.
    former->ChangePWaveFormat(nullptr);
    SetOutputPort(nullptr, "");
  }
  if (Value == nullptr) return;
  GlobalDeconnectNotification(Value, poInput, "Input");
  SetOutputPort(Value, "Input");
  Value->SetInputPort(this, "Output");
  UpdateParams();
}

void TMMDSPComponent::ChangePWaveFormat(PWaveFormatEx Format) { SetPWaveFormat(Format); }

void TMMDSPComponent::SetPWaveFormat(PWaveFormatEx Format) {
  // A new format is copied only when the pointer differs; the same pointer still passes it on
  // again.
  if (Format != FPWaveFormat) {
    if (FStarted) Stopped();
    GlobalFreeMem(FPWaveFormat);
    FPWaveFormat = wioCopyWaveFormat(Format);
  }
  // While quiet, the format is not passed downstream.
  if (!IsQuiet() && FOutput != nullptr) FOutput->ChangePWaveFormat(FPWaveFormat);
}

void TMMDSPComponent::SetBufferSize(int32_t Size) {
  if (Size == FBufferSize) return;
  if (FStarted) Stopped();
  FBufferSize = Size;
}

void TMMDSPComponent::Opened() {
  if (FOpen) return;
  const int32_t block = FPWaveFormat != nullptr ? FPWaveFormat->nBlockAlign : 0;
  // A format without a block size cannot round anything.
  FRealBufferSize = block > 0 ? Max(FBufferSize - FBufferSize % block, block) : FBufferSize;
  FOpen = true;
}

void TMMDSPComponent::Closed() { FOpen = false; }

void TMMDSPComponent::Started() {
  // Starting has no effect until the component has been opened.
  if (FOpen && !FStarted) FStarted = true;
}

void TMMDSPComponent::Stopped() { FStarted = false; }

void TMMDSPComponent::BufferReady(PWaveHdr lpWaveHdr) {
  if (OnBufferReady) OnBufferReady(this, lpWaveHdr);
  if (FOutput != nullptr) FOutput->BufferReady(lpWaveHdr);
}

void TMMDSPComponent::BufferLoad(PWaveHdr lpWaveHdr, bool& MoreBuffers) {
  if (OnBufferLoad) OnBufferLoad(this, lpWaveHdr, MoreBuffers);
  if (FInput != nullptr) FInput->BufferLoad(lpWaveHdr, MoreBuffers);
  // Reported only when the chain actually put data into the buffer.
  if (lpWaveHdr->dwBytesRecorded > 0 && OnBufferFilled) OnBufferFilled(this, lpWaveHdr);
}

void TMMDSPComponent::SetInputPort(TMMDSPComponent* Component, const std::string& PortName) {
  FInput = Component;
  // Names longer than kMaxPortName are cut to that length.
  FInputPort = PortName.substr(0, kMaxPortName);
}

void TMMDSPComponent::SetOutputPort(TMMDSPComponent* Component, const std::string& PortName) {
  FOutput = Component;
  FOutputPort = PortName.substr(0, kMaxPortName);
}

bool TMMDSPComponent::CanConnectInput(TMMDSPComponent* Component) {
  if (Component == nullptr || Component == this) return false;
  if (!Component->HasOutputProperty() && !Component->OutputLinkAllowed()) return false;
  // The check recurses down the output chain; a component already downstream meets itself there
  // and is refused, so no loop can form.
  return FOutput == nullptr || FOutput->CanConnectInput(Component);
}

bool TMMDSPComponent::CanConnectOutput(TMMDSPComponent* Component) {
  if (Component == nullptr || Component == this) return false;
  if (!Component->HasInputProperty() && !Component->InputLinkAllowed()) return false;
  // The same rule applies going up the input chain.
  return FInput == nullptr || FInput->CanConnectOutput(Component);
}
