/*
 * Passes a fighter to its current state's exit, enter and update, skipping a null state.
 */
#include "game/battle/RoleStateMachine.h"

#include "game/battle/RoleState.h"

RoleStateMachine::RoleStateMachine(Role& owner, RoleState* state, RoleState*)
    : cell(owner), currentState(state) {}

void RoleStateMachine::ChangeState(RoleState* newState) {
    if (currentState != nullptr) currentState->exit(cell);
    // Stored before enter runs, so code called from there already sees the new state.
    currentState = newState;
    if (currentState != nullptr) currentState->enter(cell);
}

void RoleStateMachine::Update(float deltaTime) {
    if (currentState != nullptr) currentState->update(cell, deltaTime);
}
