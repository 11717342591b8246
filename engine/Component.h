#pragma once
// The base every component shares: an owner link and the life-cycle state that the
// components consult (loading from a stored description, being destroyed).
#include <functional>
#include <string>

class TComponent {
 public:
  explicit TComponent(TComponent* AOwner = nullptr) : FOwner(AOwner) {}
  virtual ~TComponent() = default;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return FOwner; }
  const std::string& Name() const { return FName; }
  void SetName(const std::string& Value) { FName = Value; }

  // Stored values are set between BeginLoading and Loaded, as a window description would.
  void BeginLoading() { FLoading = true; }
  virtual void Loaded() { FLoading = false; }
  bool IsLoading() const { return FLoading; }
  bool IsReading() const { return FReading; }
  void SetReading(bool Value) { FReading = Value; }
  bool IsDestroying() const { return FDestroying; }
  // There is no designer at run time.
  bool IsDesigning() const { return false; }

 protected:
  // Derived destructors call this first, so that callbacks made while tearing down can tell.
  void Destroying() { FDestroying = true; }

 private:
  TComponent* FOwner;
  std::string FName;
  bool FLoading = false;
  bool FReading = false;
  bool FDestroying = false;
};

using TNotifyEvent = std::function<void(TComponent* Sender)>;
