// A level's goal: the list of tasks of its play mode, of which at most
// `output_group` are shown at a time, picked at random among those not done.
#pragma once

#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "logic/keys_holder.h"
#include "logic/obj.h"
#include "tovre/io/object.h"

namespace tovre::varnok::logic {

class DynamicObj;

struct NecessaryAction {
    std::string title_key;
    std::string dyn_obj_id;

    // Pending only when both strings are set.
    bool is_set() const { return !title_key.empty() && !dyn_obj_id.empty(); }
    bool operator==(const NecessaryAction&) const = default;
};

class TasksList : public io::Object {
public:
    using ObjList = std::list<ObjPtr>;
    using TaskSet = std::set<int32_t>;

    TasksList() = default;
    TasksList(const TasksList&) = default;

    void write(io::OStream& s) const override;
    void read(io::IStream& s) override;

    // accepts, take and find_tip_objects look at the shown set as it is;
    // only shown_tasks() refills it.
    virtual bool accepts(MaterialObj& obj) = 0;
    virtual std::vector<MaterialObj*>& find_tip_objects(std::vector<MaterialObj*>& out, const ObjList& objects) = 0;
    virtual int32_t task_count() const = 0;
    virtual int32_t take(MaterialObj& obj) = 0;

    void set_output_group(uint32_t n) { output_group_ = n; }
    uint32_t output_group() const { return output_group_; }
    void set_necessary_action(const NecessaryAction& a) { necessary_action_ = a; }
    const NecessaryAction& necessary_action() const { return necessary_action_; }

    // The shown set, refilled first when the list is dirty.
    const TaskSet& shown_tasks();
    void mark_dirty() { dirty_ = true; }
    bool dirty() const { return dirty_; }
    int32_t hide(int32_t i);
    bool is_done(int32_t i) const { return done_.count(i) != 0; }
    bool is_shown(int32_t i) const { return shown_.count(i) != 0; }
    const TaskSet& done() const { return done_; }
    int32_t remaining_count() const;
    void take_object(MaterialObj& obj);
    void on_dyn_obj_switched(DynamicObj& obj);

protected:
    // Reads the subclass's own version byte and the base body; checks the
    // task sets against the task count once the subclass has read its part.
    void write_base(io::OStream& s) const;
    void read_base(io::IStream& s);
    // Refuses task sets that name tasks the list does not have.
    void validate_sets(io::IStream& s) const;
    // Title key of the object's presentation data; null when it has none.
    static std::optional<std::string> title_of(const MaterialObj& obj);
    static bool is_dynamic(const MaterialObj& obj);

    uint32_t output_group_ = 0;
    TaskSet shown_;
    TaskSet done_;
    bool dirty_ = true;
    NecessaryAction necessary_action_;
    std::string reserved_;
};

using TasksListPtr = boost::shared_ptr<TasksList>;

class TasksListTitles : public TasksList {
public:
    TasksListTitles() = default;
    TasksListTitles(const TasksListTitles&) = default;

    void write(io::OStream& s) const override;
    void read(io::IStream& s) override;
    bool accepts(MaterialObj& obj) override;
    std::vector<MaterialObj*>& find_tip_objects(std::vector<MaterialObj*>& out, const ObjList& objects) override;
    int32_t task_count() const override { return static_cast<int32_t>(titles_.size()); }
    int32_t take(MaterialObj& obj) override;

    void add_title(const std::string& t) { titles_.push_back(t); }
    const std::vector<std::string>& titles() const { return titles_; }

private:
    std::vector<std::string> titles_;
};

struct ImageTask {
    std::string name;
    float angle = 0.0f;
    bool mirror_horizontal = false;
    bool mirror_vertical = false;
    bool operator==(const ImageTask&) const = default;
};

class TasksListImages : public TasksList {
public:
    TasksListImages() = default;
    TasksListImages(const TasksListImages&) = default;

    void write(io::OStream& s) const override;
    void read(io::IStream& s) override;
    bool accepts(MaterialObj& obj) override;
    std::vector<MaterialObj*>& find_tip_objects(std::vector<MaterialObj*>& out, const ObjList& objects) override;
    int32_t task_count() const override { return static_cast<int32_t>(images_.size()); }
    int32_t take(MaterialObj& obj) override;

    void add_image(const ImageTask& t) { images_.push_back(t); }
    const std::vector<ImageTask>& images() const { return images_; }

private:
    std::vector<ImageTask> images_;
};

class TasksListGroups : public TasksList {
public:
    struct Group {
        std::string title;
        KeysHolder keys;
        int32_t count = 0;
    };

    TasksListGroups() = default;
    TasksListGroups(const TasksListGroups&) = default;

    void write(io::OStream& s) const override;
    void read(io::IStream& s) override;
    bool accepts(MaterialObj& obj) override;
    std::vector<MaterialObj*>& find_tip_objects(std::vector<MaterialObj*>& out, const ObjList& objects) override;
    int32_t task_count() const override { return static_cast<int32_t>(groups_.size()); }
    int32_t take(MaterialObj& obj) override;

    void add(const std::string& title, const KeysHolder& keys);
    // The n-th group in title order; null when n is outside the map.
    const Group* group(int32_t n) const;

private:
    bool carries(const MaterialObj& obj, const Group& g) const;

    std::map<std::string, Group> groups_;
};

class TasksListPairs : public TasksList {
public:
    explicit TasksListPairs(int32_t task_mode = 0) : task_mode_(task_mode) {}
    TasksListPairs(const TasksListPairs&) = default;

    void write(io::OStream& s) const override;
    void read(io::IStream& s) override;
    bool accepts(MaterialObj& obj) override;
    std::vector<MaterialObj*>& find_tip_objects(std::vector<MaterialObj*>& out, const ObjList& objects) override;
    int32_t task_count() const override;
    int32_t take(MaterialObj& obj) override;

    void add_pair_title(const std::string& t) {
        titles_.push_back(t);
        ++pairs_left_;
    }
    int32_t task_mode() const { return task_mode_; }
    int32_t pairs_left() const { return pairs_left_; }
    const std::vector<std::string>& titles() const { return titles_; }

private:
    // Index of the first shown title that matches the object, or -1.
    int32_t matching_title(const MaterialObj& obj) const;

    int32_t task_mode_;
    std::vector<std::string> titles_;
    int32_t pairs_left_ = 0;
};

class TasksListDifferences : public TasksList {
public:
    explicit TasksListDifferences(int32_t count = 0) : differences_left_(count) {}
    TasksListDifferences(const TasksListDifferences&) = default;

    void write(io::OStream& s) const override;
    void read(io::IStream& s) override;
    bool accepts(MaterialObj&) override { return false; }
    std::vector<MaterialObj*>& find_tip_objects(std::vector<MaterialObj*>& out, const ObjList& objects) override;
    int32_t task_count() const override { return 1; }
    int32_t take(MaterialObj& obj) override;

    int32_t differences_left() const { return differences_left_; }

private:
    int32_t differences_left_;
};

}  // namespace tovre::varnok::logic
