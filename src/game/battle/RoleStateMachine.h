// RoleStateMachine: the current state of one fighter and the switch between states (exit, store,
// enter). Not a scheduler: the fighter's own update runs the state each battle frame.
#pragma once

class Role;
class RoleState;

class RoleStateMachine {
  public:
    // `previous` is accepted for the callers that pass one and not kept.
    RoleStateMachine(Role& cell, RoleState* state, RoleState* previous = nullptr);

    // Runs the current state's exit, stores `newState`, runs its enter; changing to the state already
    // current runs both again.
    void ChangeState(RoleState* newState);
    // The current state's update, when there is one.
    void Update(float deltaTime);
    RoleState* GetCurrentState() const { return currentState; }

    Role& cell;
    RoleState* currentState = nullptr;
};
