#pragma once

// Root of every object a holder may be asked to delete when it lets go of it:
// true means the holder deletes it, false that it belongs to somebody else.
class ctkAutoDelete {
 public:
  virtual bool bAutoDelete() const = 0;

 protected:
  ~ctkAutoDelete() = default;
};
