// The five fighter states, each a process-wide instance without data (GetInstance()): idle, move,
// attack, die and win. What a fighter does in each is written at the state's update; the Role keeps
// every value the states read or write.
#pragma once

#include "game/battle/RoleState.h"

class Role;

class RoleStateIdle : public RoleState {
  public:
    static RoleStateIdle* GetInstance();
    void enter(Role& role) override;
    void update(Role&, float) override {}
    void exit(Role&) override {}
};

class RoleStateMove : public RoleState {
  public:
    static RoleStateMove* GetInstance();
    void enter(Role& role) override;
    void update(Role& role, float dt) override;
    void exit(Role&) override {}
};

class RoleStateAttack : public RoleState {
  public:
    static RoleStateAttack* GetInstance();
    void enter(Role&) override {}
    void update(Role& role, float dt) override;
    void exit(Role&) override {}
    // Faces `enemyRole`, then starts one attack.
    static void ChangeDirectionAndPlayAttackAnimation(Role& role, Role& enemyRole);
};

class RoleStateDie : public RoleState {
  public:
    static RoleStateDie* GetInstance();
    void enter(Role& role) override;
    void update(Role&, float) override {}
    void exit(Role&) override {}
};

class RoleStateWin : public RoleState {
  public:
    static RoleStateWin* GetInstance();
    void enter(Role& role) override;
    void update(Role&, float) override {}
    void exit(Role&) override {}
};
