#pragma once
// Chain components: linked through Input and Output, told of the chain's life cycle, passing
// their wave format downstream, and moving buffers by pull (BufferLoad) and push (BufferReady).
#include <functional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/WaveFormat.h"
#include "engine/WaveHeader.h"

enum TMMPort { poInput, poOutput };

using TMMBufferEvent = std::function<void(TComponent* Sender, PWaveHdr lpWaveHdr)>;
using TMMBufferLoadEvent = std::function<void(TComponent* Sender, PWaveHdr lpWaveHdr, bool& MoreBuffers)>;

class TMMCustomDSPComponent : public TComponent {
 public:
  using TComponent::TComponent;
};

class TMMDSPComponent : public TMMCustomDSPComponent {
 public:
  explicit TMMDSPComponent(TComponent* AOwner = nullptr);
  ~TMMDSPComponent() override;

  void Loaded() override;

  // Properties.
  TMMDSPComponent* Input() const { return GetInput(); }
  TMMDSPComponent* Output() const { return GetOutput(); }
  PWaveFormatEx PWaveFormat() const { return GetPWaveFormat(); }
  int32_t BufferSize() const { return GetBufferSize(); }
  int32_t RealBufferSize() const { return FRealBufferSize; }
  bool IsOpen() const { return FOpen; }
  bool IsStarted() const { return FStarted; }
  const std::string& InputPort() const { return FInputPort; }
  const std::string& OutputPort() const { return FOutputPort; }
  bool InputLinkAllowed() const { return FInputLinkAllowed; }
  void SetInputLinkAllowed(bool Value) { FInputLinkAllowed = Value; }
  bool OutputLinkAllowed() const { return FOutputLinkAllowed; }
  void SetOutputLinkAllowed(bool Value) { FOutputLinkAllowed = Value; }

  TMMBufferEvent OnBufferReady;
  TMMBufferLoadEvent OnBufferLoad;
  TMMBufferEvent OnBufferFilled;

  // The chain protocol.
  virtual void UpdateParams();
  virtual void DeconnectNotification(TMMDSPComponent* Sender, TMMPort Port, const std::string& PortName);
  virtual void SetInput(TMMDSPComponent* Value);
  virtual TMMDSPComponent* GetInput() const { return FInput; }
  virtual void SetOutput(TMMDSPComponent* Value);
  virtual TMMDSPComponent* GetOutput() const { return FOutput; }
  virtual void ChangePWaveFormat(PWaveFormatEx Format);
  virtual void SetPWaveFormat(PWaveFormatEx Format);
  virtual PWaveFormatEx GetPWaveFormat() const { return FPWaveFormat; }
  virtual int32_t GetBufferSize() const { return FOpen ? FRealBufferSize : FBufferSize; }
  virtual void SetBufferSize(int32_t Size);
  virtual void Opened();
  virtual void Closed();
  virtual void Started();
  virtual void Paused() {}
  virtual void Restarted() {}
  virtual void Stopped();
  virtual void Reseting() {}
  virtual void BufferReady(PWaveHdr lpWaveHdr);
  virtual void BufferLoad(PWaveHdr lpWaveHdr, bool& MoreBuffers);
  virtual void SetInputPort(TMMDSPComponent* Component, const std::string& PortName);
  virtual void SetOutputPort(TMMDSPComponent* Component, const std::string& PortName);
  virtual bool CanConnectInput(TMMDSPComponent* Component);
  virtual bool CanConnectOutput(TMMDSPComponent* Component);

  // Whether the component publishes an Input / Output link (sources publish no Input).
  virtual bool HasInputProperty() const { return true; }
  virtual bool HasOutputProperty() const { return true; }

  // The partner's link that a port name denotes ("Input" or "Output").
  TMMDSPComponent* LinkNamed(const std::string& PortName) const;

 protected:
  // Loading, reading or destroying: stored values are set, nothing is passed on.
  bool IsQuiet() const { return IsLoading() || IsReading() || IsDestroying(); }

  TMMDSPComponent* FInput = nullptr;
  TMMDSPComponent* FOutput = nullptr;
  PWaveFormatEx FPWaveFormat = nullptr;
  int32_t FBufferSize = 2048;
  int32_t FRealBufferSize = 0;
  bool FOpen = false;
  bool FStarted = false;
  std::string FInputPort;
  std::string FOutputPort;
  bool FInputLinkAllowed = false;
  bool FOutputLinkAllowed = false;
};

// Every live chain component in creation order.
const std::vector<TMMDSPComponent*>& DSPList();

void GlobalDeconnectNotification(TMMDSPComponent* Sender, TMMPort Port, const std::string& PortName);
bool DSPInpConnectCheck(TMMDSPComponent* A, TMMDSPComponent* B);
bool DSPOutConnectCheck(TMMDSPComponent* A, TMMDSPComponent* B);

// A port name keeps at most this many characters.
constexpr size_t kMaxPortName = 20;
