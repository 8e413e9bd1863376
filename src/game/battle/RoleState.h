// RoleState: the behaviour of a fighter in one phase of a battle (idle, walking, attacking, dead,
// celebrating). States hold no data of their own: every concrete state exists once and serves all
// fighters, reading and writing only the Role it is given.
#pragma once

class Role;

class RoleState {
  public:
    virtual ~RoleState() = default;
    virtual void enter(Role& role) = 0;
    virtual void update(Role& role, float dt) = 0;
    virtual void exit(Role& role) = 0;
};
