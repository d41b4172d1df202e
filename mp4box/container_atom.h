#pragma once

#include <concepts>
#include <memory>
#include <vector>

#include "mp4box/base_atom.h"
#include "mp4box/body_reader.h"

// The children of a box, in the order in which they were read or built.
class CMP4BaseContainerAtom {
 public:
  virtual ~CMP4BaseContainerAtom() = default;

  // The first child of that type, or null.
  virtual CMP4BaseAtom* FindChild(FourCC childType) const;

  // All children of a type for which the container is known to create a `Child`, as a range over
  // `childList` that allocates nothing.
  template <typename Child>
  class Children;
  template <typename Child>
  Children<Child> ChildrenOfType(FourCC childType) const {
    return {childList, childType};
  }

  // The child is gone if this fails.
  Status AppendChild(std::unique_ptr<CMP4BaseAtom> child);

  std::vector<std::unique_ptr<CMP4BaseAtom>> childList;

 protected:
  using ChildList = decltype(childList);

  static Status Append(ChildList& list, std::unique_ptr<CMP4BaseAtom> child);
  static bool Remove(ChildList& list, const CMP4BaseAtom* child);
  void WriteChildren(BodyWriter& body);
};

template <typename Child>
class CMP4BaseContainerAtom::Children {
  using List = decltype(CMP4BaseContainerAtom::childList);

 public:
  class Iterator {
   public:
    Iterator(List::const_iterator first, List::const_iterator last, FourCC childType)
        : at(first), end(last), type(childType) {
      Skip();
    }
    const Child* operator*() const { return static_cast<const Child*>(at->get()); }
    Iterator& operator++() {
      ++at;
      Skip();
      return *this;
    }
    bool operator==(const Iterator& other) const { return at == other.at; }

   private:
    void Skip() {
      while (at != end && (*at)->GetType() != type) ++at;
    }
    List::const_iterator at;
    List::const_iterator end;
    FourCC type;
  };

  Children(const List& children, FourCC childType) : list(children), type(childType) {}
  Iterator begin() const { return {list.begin(), list.end(), type}; }
  Iterator end() const { return {list.end(), list.end(), type}; }

 private:
  const List& list;
  FourCC type;
};

// A box whose body is a sequence of boxes. A concrete container maps child types to creators in
// CreateChild. While the container is being read a creator reads its child; at any other time it
// builds a default one. Typed members such as a movie's `mvhd` point at children and own nothing.
class CMP4ContainerAtom : public CMP4BaseAtom, public CMP4BaseContainerAtom {
 public:
  explicit CMP4ContainerAtom(FourCC boxType) : CMP4BaseAtom(boxType) {}
  explicit CMP4ContainerAtom(const CMP4BaseAtom& header) : CMP4BaseAtom(header) {}

  Status Read(CMP4BaseStream* source) override;
  Status Init() override;

  // MP4_STATUS_UNSUPPORTED for a type that the container does not take.
  virtual Status CreateChild(FourCC childType) = 0;

 protected:
  void WriteBody(BodyWriter& body) override;

  virtual void RegisterDefaultChildren() {}
  void RegisterDefaultChild(FourCC childType) { defaultChildTypes.push_back(childType); }
  Status CreateRegisteredChildren();
  Status SkipUnknownChild();

  // A child of which there is one: it replaces an earlier one.
  template <typename Child>
  Status CreateSingle(Child*& member) {
    Drop(member);
    return CreateListed(member);
  }

  // A child of which there may be many; `latest` learns of it. One whose read fails is not kept.
  template <typename Child>
  Status CreateListed(Child*& latest) {
    std::unique_ptr<Child> child;
    const Status status = MakeChild(child);
    if (!child || (status < 0 && pendingHeader != nullptr)) return status;
    return Keep(childList, std::move(child), latest, status);
  }
  template <typename Child>
  Status CreateListed() {
    Child* latest = nullptr;
    return CreateListed(latest);
  }

  // A child that `member` points at even if its read fails; it is listed only if that succeeds.
  template <typename Child>
  Status CreateRetained(Child*& member) {
    std::unique_ptr<Child> child;
    const Status status = MakeChild(child);
    if (!child) return status;
    return Keep(status < 0 ? unlistedChildren : childList, std::move(child), member, status);
  }

  // The steps of those three, for the creators that differ. MakeChild reads or builds a child,
  // which exists afterwards even if that failed. Keep gives it to a list and passes `status` on.
  template <typename Child>
  Status MakeChild(std::unique_ptr<Child>& child);

  template <typename Child>
  static Status Keep(ChildList& list, std::unique_ptr<Child> child, Child*& member, Status status) {
    Child* const kept = child.get();
    if (const Status appended = Append(list, std::move(child)); appended < 0) return appended;
    member = kept;
    return status;
  }

  template <typename Child>
  void Drop(Child*& member) {
    if (member != nullptr && !Remove(unlistedChildren, member)) Remove(childList, member);
    member = nullptr;
  }

  CMP4BaseStream* stream = nullptr;
  const CMP4BaseAtom* pendingHeader = nullptr;  // of the child being read; null while building
  ChildList unlistedChildren;                   // those that only a typed member points at

 private:
  std::vector<FourCC> defaultChildTypes;
};

template <typename Child>
Status CMP4ContainerAtom::MakeChild(std::unique_ptr<Child>& child) {
  return GuardAllocation([&] {
    if (pendingHeader != nullptr) {
      child = std::make_unique<Child>(*pendingHeader);
      return ReadBody(*child, *stream);
    }
    if constexpr (std::default_initializable<Child>) {
      child = std::make_unique<Child>();
      return child->Init();
    }
    return MP4_STATUS_UNSUPPORTED;
  });
}
